// vortex-c4e: the JSON dump of a written scene, the state after update steps, and the
// load error on stderr with exit status 1.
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
  const toolJson json = toolJson::parse(loaded.out);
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
  const toolJson after = toolJson::parse(stepped.out);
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
  const toolJson light = toolJson::parse(loaded.out)["lights"][0];
  EXPECT_TRUE(light["value"].is_null());
  EXPECT_TRUE(light["value2"].is_null());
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
