// --part K/N run by a batch engine (GNU parallel here) and --join: the parts together are
// the one-process capture, frame for frame, and the join takes only a whole set of parts.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture_files.h"
#include "tool_process.h"

using namespace tooltest;

namespace {

// `parallel` running the capture once per part 1 … N with these arguments; {} is the part.
ToolResult RunParts(const TempFolder& cwd, int parts, const std::string& args) {
  std::string script = "parallel --will-cite --halt now,fail=1 -j " + std::to_string(parts) + " '" +
                       CaptureTool().string() + "' " + args + " :::";
  for (int k = 1; k <= parts; ++k) script += " " + std::to_string(k);
  // PARALLEL_HOME: parallel keeps its own files there, not in the home folder.
  return RunTool("/bin/sh", {"-c", script}, cwd.Path(),
                 {kOneThread, "PARALLEL_HOME=" + (cwd.Path() / ".parallel").string()});
}

}  // namespace

TEST(CaptureParts, PartsRunByParallelAreTheOneProcessCapture) {
  if (!HaveCommands("parallel ffmpeg ffprobe")) GTEST_SKIP() << "GNU parallel and ffmpeg are not installed";
  // Across a cut (sun to hypercube at 25600), where the scene's history matters most.
  const std::string range = "--width 64 --height 36 --fps 5 --start 23000 --end 29000";
  TempFolder cwd;
  const std::string whole = "'" + CaptureTool().string() + "' " + range + " --jobs 1 --out one/";
  const ToolResult one = RunTool("/bin/sh", {"-c", whole}, cwd.Path(), {kOneThread});
  ASSERT_EQ(one.status, 0) << one.err;
  const ToolResult frames = RunParts(cwd, 3, range + " --part {}/3 --out parts/");
  ASSERT_EQ(frames.status, 0) << frames.err;

  std::vector<std::filesystem::path> names = Entries(cwd.Path() / "one");
  std::vector<std::filesystem::path> parts = Entries(cwd.Path() / "parts");
  std::sort(names.begin(), names.end());
  std::sort(parts.begin(), parts.end());
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(parts, names);
  for (const auto& name : names) {
    const Picture a = LoadPng(cwd.Path() / "one" / name);
    EXPECT_FALSE(a.rgb.empty()) << name;
    EXPECT_TRUE(a.rgb == LoadPng(cwd.Path() / "parts" / name).rgb) << name;
  }

  const ToolResult videos = RunParts(cwd, 3, range + " --part {}/3 --out part_{}.mkv");
  ASSERT_EQ(videos.status, 0) << videos.err;
  // In any order: each part knows its place.
  const ToolResult join =
      RunTool(CaptureTool(), {"--join", "part_3.mkv", "part_1.mkv", "part_2.mkv", "--out", "clip.mp4"}, cwd.Path());
  ASSERT_EQ(join.status, 0) << join.err;
  const toolJson probe = ProbeVideo(cwd.Path() / "clip.mp4");
  ASSERT_TRUE(probe.is_object());
  ASSERT_EQ(probe["streams"].size(), 2u) << probe.dump();
  const toolJson& video = probe["streams"][0];
  const toolJson& audio = probe["streams"][1];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], 64);
  EXPECT_EQ(video["nb_read_frames"], "30");
  EXPECT_EQ(audio["codec_name"], "aac");
  // The sound lasts as long as the picture (to one AAC frame), and the frames follow each
  // other at exactly 1/5 s across the parts' seams.
  EXPECT_NEAR(std::stod(audio["duration"].get<std::string>()), 6.0, 0.03) << audio.dump();
  const std::vector<double> pts = VideoPacketTimes(cwd.Path() / "clip.mp4");
  ASSERT_EQ(pts.size(), 30u);
  for (size_t i = 1; i < pts.size(); ++i) EXPECT_NEAR(pts[i] - pts[i - 1], 0.2, 1e-4) << i;
  // The parts' records stay in the parts.
  EXPECT_FALSE(probe.contains("format") && probe["format"].contains("tags") &&
               probe["format"]["tags"].contains("vortex_part"));
}

TEST(CaptureParts, JoinRefusesASetOfPartsThatIsNotOneWhole) {
  if (!HaveCommands("parallel ffmpeg ffprobe")) GTEST_SKIP() << "GNU parallel and ffmpeg are not installed";
  TempFolder cwd;
  const std::string range = "--width 64 --height 36 --fps 5 --start 12000 --end 14000";
  ASSERT_EQ(RunParts(cwd, 3, range + " --part {}/3 --out p{}.mkv").status, 0);
  // Part 2/3 of another frame rate, and a video that is no part at all.
  const ToolResult foreign = RunTool(CaptureTool(), {"--width", "64", "--height", "36", "--fps", "4", "--start",
                                                     "12000", "--end", "14000", "--part", "2/3", "--out", "other.mkv"},
                                     cwd.Path(), {kOneThread});
  ASSERT_EQ(foreign.status, 0) << foreign.err;
  const ToolResult plain = RunTool(CaptureTool(), {"--width", "64", "--height", "36", "--fps", "5", "--start", "12800",
                                                   "--end", "13400", "--out", "plain.mkv"},
                                   cwd.Path(), {kOneThread});
  ASSERT_EQ(plain.status, 0) << plain.err;

  struct Case {
    std::vector<std::string> parts;
    const char* message;
  };
  const Case cases[] = {
      {{"p1.mkv", "p3.mkv"}, "between p1.mkv and p3.mkv (part 2/3 is missing)"},
      {{"p3.mkv", "p2.mkv"}, "before p2.mkv (part 1/3 is missing)"},
      {{"p1.mkv", "p2.mkv"}, "after p2.mkv (part 3/3 is missing)"},
      {{"p1.mkv", "p2.mkv", "p3.mkv", "p2.mkv"}, "p2.mkv is given twice"},
      {{"p1.mkv", "other.mkv", "p3.mkv"}, "other.mkv is not a part of the same capture as p1.mkv"},
      {{"p1.mkv", "plain.mkv", "p3.mkv"}, "plain.mkv is not a part made by vortex-capture --part"},
      {{"p1.mkv", "missing.mkv"}, "missing.mkv is not a file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--join"};
    args.insert(args.end(), c.parts.begin(), c.parts.end());
    args.insert(args.end(), {"--out", "clip.mp4"});
    const ToolResult r = RunTool(CaptureTool(), args, cwd.Path());
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(cwd.Path() / "clip.mp4")) << c.message;
  }
  // A container that cannot hold the parts' codec is a usage error.
  const ToolResult webm = RunTool(CaptureTool(), {"--join", "p1.mkv", "p2.mkv", "p3.mkv", "--out", "clip.webm"},
                                  cwd.Path());
  EXPECT_EQ(webm.status, 2);
  EXPECT_NE(webm.err.find("cannot hold h264"), std::string::npos) << webm.err;
  EXPECT_FALSE(std::filesystem::exists(cwd.Path() / "clip.webm"));
}
