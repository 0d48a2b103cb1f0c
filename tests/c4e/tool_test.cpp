// vortex-c4e: the JSON dump of a written scene, the state after update steps, and the
// load error on stderr with exit status 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "c4e_fixture.h"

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

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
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
  const std::string& json = loaded.out;
  EXPECT_EQ(json.front(), '{');
  EXPECT_NE(json.find("\"name\":\"small\""), std::string::npos);
  EXPECT_NE(json.find("\"endTime\":400"), std::string::npos);
  EXPECT_NE(json.find("\"id\":4294967301"), std::string::npos);
  EXPECT_NE(json.find("\"angleDegrees\":180"), std::string::npos);
  EXPECT_NE(json.find("\"colour\":[0.100000001,0,0,0]"), std::string::npos);  // round-trips the f32
  EXPECT_NE(json.find("\"material\":0"), std::string::npos);
  EXPECT_EQ(Count(json, "\"tangent\""), 3u);
  EXPECT_NE(json.find("\"position\":[1,0,0],\"normal\""), std::string::npos);  // the base mesh

  const Result stepped = RunTool(folder, "--step 100 --step 100 --content '" + folder.Path().string() + "' '" +
                                             file.string() + "'");
  ASSERT_EQ(stepped.status, 0) << stepped.err;
  EXPECT_NE(stepped.out.find("\"time\":200"), std::string::npos);
  EXPECT_NE(stepped.out.find("\"position\":[2,0,0],\"normal\""), std::string::npos);  // halfway through the morph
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
