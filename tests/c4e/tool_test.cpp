// vortex-c4e: the JSON dump of a written scene, the state after update steps, and the
// load error on stderr with exit status 1. The tool writes its JSON as it goes; every
// output read here must also be byte for byte what the tree form (toolJson, dumped by
// ToolJsonText) prints for the same values.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "c4e_fixture.h"
#include "tools/toolJson.h"

using namespace c4etest;

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

Result RunTool(const TempFolder& folder, const std::string& arguments) {
  const std::string tool = std::string(VORTEX_BINARY_DIR) + "/tools/vortex-c4e";
  const std::filesystem::path err = folder.Path() / "stderr.txt";
  // The software driver is unloaded when the tool's device goes, so its one-time
  // allocations reach the leak checker without a module to attribute them to; the tool's
  // own memory is covered by the in-process tests, so a sanitizer build skips the leak
  // check in the child.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
  const std::string command =
      "ASAN_OPTIONS='" + options + "' '" + tool + "' " + arguments + " 2>'" + err.string() + "'";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  result.err = text.str();
  return result;
}

// The tool's output as a tree, after checking that the tree form prints the same text.
// A float read back is the same 32-bit value, so a float the writer printed in another
// form than the tree's shows up here, as does any other difference of spacing, escapes or
// number forms.
toolJson Parse(const Result& result) {
  const toolJson json = toolJson::parse(result.out);
  EXPECT_EQ(ToolJsonText(json) + "\n", result.out);
  return json;
}

// The keys of an object, in the order the tool wrote them.
std::vector<std::string> Keys(const toolJson& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// Whether one of the object's expanded vertices sits at `at`.
bool HasVertexAt(const toolJson& polyobject, const std::vector<float>& at) {
  for (const toolJson& v : polyobject["vertices"])
    if (v["position"].get<std::vector<float>>() == at) return true;
  return false;
}

}  // namespace

TEST(C4eTool, DumpsTheSceneAndTheStateAfterSteps) {
  TempFolder folder;
  c4eSceneDesc desc = SmallScene();
  desc.polyobjects[0].id = c4eMakeId(5, 1);
  desc.lights[0].targetId = c4eMakeId(5, 1);
  desc.lights[0].angle = 3.14159265358979f;
  desc.materials[0].block2 = {1, {0.1f, 0.0f, 0.0f}, 0.0f, 0.0f};
  desc.polyobjects[0].hasMorph = 1;
  desc.polyobjects[0].morphFrames = {{0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {10, 2, {{0, 0, 0}, {3, 0, 0}, {0, 1, 0}}}};
  const std::filesystem::path file = folder.Path() / "scene.c4e";
  ASSERT_TRUE(c4eWriteSceneFile(file.string(), desc));

  const Result loaded = RunTool(folder, "'" + file.string() + "'");
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  ASSERT_EQ(loaded.out.front(), '{');
  const toolJson json = Parse(loaded);
  EXPECT_EQ(Keys(json), (std::vector<std::string>{"name", "objectCount", "endTime", "time", "currentCamera", "materials",
                                                  "polyobjects", "cameras", "environment", "lights"}));
  EXPECT_EQ(json["name"], "small");
  EXPECT_EQ(json["endTime"], 400u);
  const toolJson& object = json["polyobjects"][0];
  EXPECT_EQ(Keys(object),
            (std::vector<std::string>{"index", "fileIndex", "name", "noGeometry", "flare", "fresnel", "wn", "wi", "id",
                                      "parentId", "materialName", "material", "uvTiling", "position", "rotation",
                                      "scale", "orientation", "keyCount", "visible", "smooth", "vertexCount",
                                      "triangleCount", "hasMorph", "morphFrameCount", "world", "vertices"}));
  // Ids are exact unsigned 64-bit integers, not doubles.
  EXPECT_TRUE(object["id"].is_number_unsigned());
  EXPECT_EQ(object["id"].get<uint64_t>(), c4eMakeId(5, 1));
  EXPECT_EQ(json["lights"][0]["targetId"].get<uint64_t>(), c4eMakeId(5, 1));
  EXPECT_EQ(object["material"], 0);
  // Floats read back as the same 32-bit values.
  EXPECT_EQ(json["lights"][0]["angleDegrees"].get<float>(), 180.0f);
  EXPECT_EQ(json["materials"][0]["block2"]["colour"].get<std::vector<float>>(),
            (std::vector<float>{0.1f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(object["vertices"].size(), 3u);
  EXPECT_TRUE(HasVertexAt(object, {1, 0, 0}));  // the base mesh

  const Result stepped = RunTool(folder, "--step 100 --step 100 --content '" + folder.Path().string() + "' '" +
                                             file.string() + "'");
  ASSERT_EQ(stepped.status, 0) << stepped.err;
  const toolJson after = Parse(stepped);
  EXPECT_EQ(after["time"], 200u);
  EXPECT_TRUE(HasVertexAt(after["polyobjects"][0], {2, 0, 0}));  // halfway through the morph
}

// A value that is not finite has no JSON number: it is written as null.
TEST(C4eTool, NonFiniteValuesAreNull) {
  TempFolder folder;
  c4eSceneDesc desc = SmallScene();
  desc.lights[0].value = std::numeric_limits<float>::infinity();
  desc.lights[0].value2 = std::nanf("");
  const std::filesystem::path file = folder.Path() / "scene.c4e";
  ASSERT_TRUE(c4eWriteSceneFile(file.string(), desc));
  const Result loaded = RunTool(folder, "'" + file.string() + "'");
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  const toolJson light = Parse(loaded)["lights"][0];
  EXPECT_TRUE(light["value"].is_null());
  EXPECT_TRUE(light["value2"].is_null());
}

// Every kind of record and value the tool writes, loaded and after animated steps: empty
// and filled lists, a null and a found material, an object without geometry, a morphing,
// moving mesh, ids that need 64 bits, names that need escapes or are not ASCII, and
// floats of every form (whole, tiny, huge, negative zero, not finite).
TEST(C4eTool, WritesTheTreeFormsTextForEveryKindOfRecord) {
  TempFolder folder;
  c4eSceneDesc desc = SmallScene();
  desc.name = "quote\" back\\slash\ttab\x01 high\xe9\xff";
  c4eMaterialDesc& red = desc.materials[0];
  red.block1.colour = {1e-30f, -0.0f, 3.4e38f};
  red.block2 = {1, {0.25f, 1.0f / 3.0f, 16777216.0f}, 1e10f, -2.5e-7f};
  red.block4 = {1, 100.0f};
  c4eMaterialDesc second;
  second.index = 4;
  second.name = "second";
  desc.materials.push_back(second);
  c4ePolyObjectDesc& tri = desc.polyobjects[0];
  tri.hasMorph = 1;
  tri.morphFrames = {{0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {10, 2, {{0, 0, 0}, {0.3f, 0, 0}, {0, 1e-6f, 0}}}};
  tri.track = {1, {Key(0, eInterpolationLinear, {0, 0, 0}), Key(30, eInterpolationHermite, {1, 2, 3}, {0.5f, 0, 0})}};
  c4ePolyObjectDesc lost = Triangle("lost [fresnel]", c4eMakeId(0xffffffffu, 0xfffffff0u), "no such material");
  lost.parentId = c4eMakeId(1, 0x80000000u);
  lost.smooth = 1;
  lost.vertices.push_back({-1.5f, 0.125f, 7.0f});
  lost.triangles.push_back({1, 2, 3});
  desc.polyobjects.push_back(lost);
  c4ePolyObjectDesc empty;
  empty.name = "helper";
  empty.noGeometry = 1;
  empty.id = c4eMakeId(12, 0);
  desc.polyobjects.push_back(empty);
  desc.cameras[0].track = {1, {Key(0, eInterpolationStep, {0, 0, -5}), Key(20, eInterpolationLinear, {4, 0, -5})}};
  desc.environment = {{0.0f, 0.5f, 1.0f}, 1e-45f};
  desc.lights[0].value = std::numeric_limits<float>::infinity();
  desc.lights[0].value2 = -std::numeric_limits<float>::infinity();
  desc.lights[0].includeIds = {c4eMakeId(7, 0), c4eMakeId(0xffffffffu, 0xfffffff0u), c4eMakeId(12, 0)};
  c4eLightDesc dark;
  dark.name = "dark";
  dark.type = 2;
  dark.targetId = c4eMakeId(7, 0);
  dark.value2 = std::nanf("");
  desc.lights.push_back(dark);
  const std::filesystem::path file = folder.Path() / "scene.c4e";
  ASSERT_TRUE(c4eWriteSceneFile(file.string(), desc));

  for (const char* steps : {"", "--step 0 ", "--step 40 --step 133 ", "--step 100000 "}) {
    SCOPED_TRACE(steps);
    const Result result = RunTool(folder, std::string(steps) + "'" + file.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const toolJson json = Parse(result);
    ASSERT_EQ(json["polyobjects"].size(), 3u);
    EXPECT_TRUE(json["polyobjects"][1]["material"].is_null());
    EXPECT_EQ(json["polyobjects"][1]["vertices"].size(), 6u);
    EXPECT_EQ(json["polyobjects"][2]["vertices"], toolJson::array());
    EXPECT_EQ(json["lights"][0]["includeIds"].size(), 3u);
    EXPECT_EQ(json["lights"][1]["includeIds"], toolJson::array());
  }
}

TEST(C4eTool, LoadErrorsGoToStderrWithStatusOne) {
  TempFolder folder;
  std::vector<uint8_t> bytes = c4eWriteScene(SmallScene());
  bytes.resize(bytes.size() - 3);  // cut inside the light
  const std::filesystem::path file = folder.Path() / "cut.c4e";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const Result result = RunTool(folder, "'" + file.string() + "'");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("c4eLoader.cpp, line:40\nc4eLoader::ThrowException\n" + file.string() + "\nlights\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(RunTool(folder, "--step x '" + file.string() + "'").status, 2);
}

TEST(C4eTool, AnOutputThatCannotBeWrittenIsAnError) {
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempFolder folder;
  const std::filesystem::path file = folder.Path() / "scene.c4e";
  ASSERT_TRUE(c4eWriteSceneFile(file.string(), SmallScene()));
  const Result result = RunTool(folder, "'" + file.string() + "' >/dev/full");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("vortex-c4e: cannot write the output"), std::string::npos) << result.err;
}
