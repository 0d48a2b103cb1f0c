// --codec: each codec in a container that holds it, two seconds with the soundtrack; the
// picture decodes to every frame at its size and chroma, the sound is in the container's
// codec.
#include <gtest/gtest.h>

#include "capture_files.h"
#include "tool_process.h"

using namespace tooltest;

// Each case is one run of the tool, whose output is read back with ProbeVideo. A failed ASSERT
// ends the whole test, so the cases after it don't run.
TEST(CaptureCodecs, EachCodecDecodesWithItsFramesSizeAndSound) {
  if (!HaveCommands("ffmpeg ffprobe")) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  struct Case {
    const char* codec;
    const char* file;
    const char* pixels;
    const char* audio;
    // Appended after the common arguments; empty where the codec runs at its default quality.
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"h264", "clip.mp4", "yuv420p", "aac", {"--crf", "30"}},
      {"hevc", "clip.mp4", "yuv420p", "aac", {}},
      {"av1", "clip.webm", "yuv420p", "opus", {}},
      {"vp9", "clip.webm", "yuv420p", "opus", {"--crf", "40"}},
      {"vp9", "clip.mkv", "yuv420p", "opus", {}},
      {"ffv1", "clip.mkv", "bgr0", "pcm_s16le", {}},
      {"prores", "clip.mov", "yuv444p12le", "pcm_s16le", {}},  // as its decoder gives 4444
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " in " + c.file);
    // A new folder for each case, since several cases write the same file name.
    TempFolder cwd;
    // From 52000 to 54000 ms is 2 s, which at 8 frames per second makes the 16 frames expected
    // below.
    std::vector<std::string> args = {"--width", "64",    "--height", "36",    "--fps",   "8",     "--start",
                                      "52000",  "--end", "54000",    "--codec", c.codec, "--out", c.file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = RunTool(CaptureTool(), args, cwd.Path(), {kOneThread});
    ASSERT_EQ(r.status, 0) << r.err;
    const toolJson probe = ProbeVideo(cwd.Path() / c.file);
    // ProbeVideo returns null or a discarded value on failure, so this must hold before the
    // lookups by key.
    ASSERT_TRUE(probe.is_object());
    // The lookups below use fixed indices, picture first and sound second, so both streams must
    // exist.
    ASSERT_EQ(probe["streams"].size(), 2u) << probe.dump();
    const toolJson& video = probe["streams"][0];
    EXPECT_EQ(video["codec_type"], "video");
    EXPECT_EQ(video["codec_name"], c.codec);
    EXPECT_EQ(video["width"], 64);
    EXPECT_EQ(video["height"], 36);
    EXPECT_EQ(video["pix_fmt"], c.pixels);
    // ffprobe writes this count as a JSON string, hence the quotes. It counts decoded frames, so a
    // frame that is stored but doesn't decode fails here.
    EXPECT_EQ(video["nb_read_frames"], "16");
    EXPECT_EQ(probe["streams"][1]["codec_type"], "audio");
    EXPECT_EQ(probe["streams"][1]["codec_name"], c.audio);
  }
}
