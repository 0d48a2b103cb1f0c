// vortex-capture from the outside: argument errors, --at frames, a short video with its
// soundtrack, rows of the sequence's tables read back through --state, and --jobs parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

#include "capture_files.h"
#include "tool_process.h"
#include "tools/toolJson.h"

using namespace tooltest;


TEST(CaptureArguments, MalformedOrUnknownArgumentsGiveTheUsageAndExitCode2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--fps", "0"},
      {"--width", "wide"},
      {"--height", "90px"},
      {"--width"},
      {"--at", "-5"},
      {"--state", "1e3"},
      {"--start", "5000", "--end", "4000"},
      {"--at", "100", "--start", "5000"},  // single frames and a range
      {"--end", "9000", "--at", "100"},
      {"--bench=yes"},
      {"--at", "100", "--at", "200", "--out", "one.png"},  // two frames, one file name
      {"--out", "frame_%d_%d.png"},                        // two frame numbers
      {"--out", "frame_%s.png"},                           // not a frame number
      {"--part", "0/3"},
      {"--part", "4/3"},
      {"--part", "2"},
      {"--part", "1/2", "--at", "100"},
      {"--part", "1/2", "--jobs", "2"},
      {"--part", "5/5", "--fps", "5", "--end", "400"},  // two frames for five parts
      {"--codec", "mpeg2"},
      {"--codec", "ffv1", "--crf", "10"},                // lossless: no quality to set
      {"--crf", "52"},                                   // beyond H.264's range
      {"--codec", "h264", "--out", "frames/"},           // a codec for PNG frames
      {"--out", "clip.avi"},                             // a container we do not write
      {"--codec", "ffv1", "--out", "clip.mp4"},
      {"--codec", "prores", "--out", "clip.webm"},
      {"--codec", "h264", "--out", "clip.webm"},
      {"--join"},
      {"--join", "a.mkv", "--fps", "5"},                 // the parts say their frame rate
  };
  TempFolder cwd;
  for (const auto& args : cases) {
    const ToolResult r = RunTool(CaptureTool(), args, cwd.Path());
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_NE(r.err.find("usage: vortex-capture"), std::string::npos) << line << r.err;
    EXPECT_TRUE(r.out.empty()) << line;
  }
  EXPECT_TRUE(Entries(cwd.Path()).empty());

  const ToolResult help = RunTool(CaptureTool(), {"--help"}, cwd.Path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--state MS"), std::string::npos);
}

TEST(CaptureArguments, VideoWithoutFfmpegSaysWhatIsMissing) {
  TempFolder cwd;
  // With this PATH no ffmpeg can be found, even on a machine that has one. The arguments
  // themselves are well formed, so the exit code is 1 and not the 2 of a usage error.
  const ToolResult r = RunTool(CaptureTool(), {"--out", "clip.mp4"}, cwd.Path(), {"PATH=/nonexistent"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("needs ffmpeg"), std::string::npos) << r.err;
  EXPECT_TRUE(Entries(cwd.Path()).empty());
}

// VORTEX_GPU_VALIDATION=1 shows each validation message on stderr, and a run that got any
// fails. A validation layer that cannot be found is such a message (the loader looks for
// layers only in VK_LAYER_PATH when it is set).
TEST(CaptureFrames, ValidationMessagesAreShownAndFailTheRun) {
  TempFolder cwd, noLayers;
  const std::vector<std::string> args = {"--width", "64", "--height", "36", "--fps", "10", "--at", "0",
                                         "--out", "shots"};
  const ToolResult clean = RunTool(CaptureTool(), args, cwd.Path(), {kOneThread, "VORTEX_GPU_VALIDATION=1"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err.find("gpu: validation: "), std::string::npos) << clean.err;

  const ToolResult missing =
      RunTool(CaptureTool(), args, cwd.Path(),
              {kOneThread, "VORTEX_GPU_VALIDATION=1", "VK_LAYER_PATH=" + noLayers.Path().string(), "VK_INSTANCE_LAYERS="});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_NE(missing.err.find("gpu: validation: validation requested but the validation layer is not installed"),
            std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("vortex-capture: the validation layer reported"), std::string::npos) << missing.err;
  // The frame itself was written: only the verdict changes.
  EXPECT_TRUE(std::filesystem::exists(cwd.Path() / "shots" / "vortex_0.png"));
}

TEST(CaptureFrames, AtWritesThosePngsAndLeavesNoTemporaryFiles) {
  // Two folders keep the output apart from the temporary files, so each can be checked on its own.
  TempFolder cwd, tmp;
  const ToolResult r = RunTool(CaptureTool(), {"--width", "64", "--height", "36", "--fps", "10", "--at", "0", "--at",
                                               "4500", "--out", "shots"},
                               cwd.Path(), {"TMPDIR=" + tmp.Path().string(), kOneThread});
  // An ASSERT, because everything below reads files that exist only after a successful run.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  const Picture first = LoadPng(cwd.Path() / "shots" / "vortex_0.png");
  const Picture logo = LoadPng(cwd.Path() / "shots" / "vortex_4500.png");
  EXPECT_EQ(first.width, 64);
  EXPECT_EQ(first.height, 36);
  EXPECT_EQ(logo.width, 64);
  // A blank frame would have the right size too; the brightness and the difference from the first
  // frame show that something was drawn and that time moved on.
  EXPECT_GT(logo.Brightness(), 5.0);
  EXPECT_NE(first.rgb, logo.rgb);
  EXPECT_EQ(Entries(cwd.Path() / "shots").size(), 2u);
  // The content was unpacked below TMPDIR and removed again; the current directory only
  // got the frames.
  EXPECT_TRUE(Entries(tmp.Path()).empty());
  EXPECT_EQ(Entries(cwd.Path()), std::vector<std::filesystem::path>{"shots"});
}

TEST(CaptureVideo, OneSecondAtEightFpsHasAVideoAndAnAudioStream) {
  // The shell returns 0 only when both programs are found; otherwise the test is skipped instead
  // of failing.
  if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0) {
    GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  }
  TempFolder cwd;
  // 1000 ms at 8 frames per second make the 8 frames that the probe has to report.
  const ToolResult r = RunTool(CaptureTool(), {"--width", "64", "--height", "36", "--fps", "8", "--start", "12400",
                                               "--end", "13400", "--out", "clip.mp4"},
                               cwd.Path(), {kOneThread});
  ASSERT_EQ(r.status, 0) << r.err;
  const ToolResult probe = RunTool("/usr/bin/ffprobe",
                                   {"-v", "error", "-show_entries", "stream=codec_type,codec_name,width,nb_frames",
                                    "-of", "csv=p=0", "clip.mp4"},
                                   cwd.Path());
  ASSERT_EQ(probe.status, 0) << probe.err;
  // ffprobe prints the fields in its own order, not in the order they were asked for, so the codec
  // name comes before the type.
  EXPECT_NE(probe.out.find("h264,video,64,8"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("aac,audio"), std::string::npos) << probe.out;
}

namespace {

// The rows of one run of the sequence at 5 frames per second (frames every 200 ms), by time.
class StateRows {
public:
  // Runs the tool once for all times and splits its standard output into lines, one JSON row each.
  // A failed run is not reported here: the caller has to check result.status before it relies on
  // the rows.
  explicit StateRows(const std::vector<int64_t>& times) {
    std::vector<std::string> args = {"--width", "64", "--height", "36", "--fps", "5"};
    for (const int64_t t : times) args.insert(args.end(), {"--state", std::to_string(t)});
    // The folder goes when the constructor ends; the rows come from the captured output, so
    // nothing in it is needed later.
    TempFolder cwd;
    result = RunTool(CaptureTool(), args, cwd.Path(), {kOneThread});
    size_t begin = 0;
    while (begin < result.out.size()) {
      size_t end = result.out.find('\n', begin);
      // The last line may lack its newline; it then ends with the text.
      if (end == std::string::npos) end = result.out.size();
      // With exceptions turned off, a line that is not JSON gives a discarded value, which
      // is_object turns down below, so other output between the rows is skipped.
      const toolJson row = toolJson::parse(result.out.substr(begin, end - begin), nullptr, false);
      if (row.is_object() && row.contains("time")) rows[row["time"].get<int64_t>()] = row;
      begin = end + 1;
    }
  }

  // The row of time t; an empty object when there is none.
  const toolJson& operator()(int64_t t) const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const toolJson kNone = toolJson::object();
    const auto it = rows.find(t);
    return it == rows.end() ? kNone : it->second;
  }

  // Kept public so that the test can check the exit status and show the error output.
  ToolResult result;
  std::map<int64_t, toolJson> rows;
};

// The value at a dotted path of keys and array indices ("effects.bloom.tint.0"); null
// when it is absent.
const toolJson& At(const toolJson& row, const std::string& path) {
  static const toolJson kNull;
  std::string pointer = "/" + path;
  // Turns the path into a JSON pointer: "effects.bloom.tint.0" becomes "/effects/bloom/tint/0",
  // where the 0 picks an array element. A key that itself holds a dot cannot be reached this way.
  for (char& c : pointer) c = c == '.' ? '/' : c;
  const toolJson::json_pointer at(pointer);
  // The const operator[] needs a path that exists, so contains is asked first.
  return row.contains(at) ? row[at] : kNull;
}

// The keys in the order in which the object gives them. The shape check compares that order as
// well, and its list is not alphabetical, so it holds only while toolJson keeps the order of
// insertion.
std::vector<std::string> Keys(const toolJson& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

}  // namespace

// One run (the whole sequence is drawn up to the last row) read for several tables: the
// presets, the field of view at the cuts, overlay keys, instanced quads, design lines.
TEST(CaptureState, SequenceTablesReadBack) {
  // Each time is a multiple of 200 ms and so falls exactly on a frame at 5 frames per second. A
  // time added here must do the same, and must not repeat one, since the rows are counted by
  // distinct time.
  const std::vector<int64_t> times = {1000,  3000,  4400,  6600,  7000,  8000,  9000,  13000, 20000, 25600, 25800,
                                      26000, 26400, 38400, 40000, 52000, 65000, 72000, 80000, 82600, 84000};
  const StateRows Row(times);
  ASSERT_EQ(Row.result.status, 0) << Row.result.err;
  EXPECT_EQ(Row.rows.size(), times.size());

  {
    SCOPED_TRACE("the row's shape");
    // One row stands for all: this block checks which fields exist and how many elements they
    // have, and the blocks below check values over time.
    const toolJson& row = Row(13000);
    EXPECT_EQ(Keys(row), (std::vector<std::string>{"time", "programme", "fov", "projection", "effects", "overlays",
                                                   "instancedQuads", "designLines", "scenes", "peak"}));
    EXPECT_EQ(At(row, "programme"), "sun");
    EXPECT_EQ(At(row, "projection").size(), 16u);
    EXPECT_EQ(At(row, "scenes").size(), 8u);
    EXPECT_EQ(At(row, "scenes.3.materials").size(), 2u);
    for (const char* effect : {"antiAliasing", "radialBlur", "dof", "bokeh", "motionBlur", "godRay", "pseudoLensFlare",
                               "anamorphicLensFlare", "bloom"}) {
      // On or off does not matter here. An effect missing from the row gives null, which is not a
      // boolean and fails.
      EXPECT_TRUE(At(row, std::string("effects.") + effect + ".active").is_boolean()) << effect;
    }
    EXPECT_EQ(At(row, "effects.postProcess.gamma"), 1.0f);
    EXPECT_GE(At(row, "peak").get<double>(), 0.0);
  }
  {
    SCOPED_TRACE("the preset of each window");
    // One value expected at one time; path is relative to the row, so it can name an effect's
    // parameter or a top-level field such as fov.
    struct Case {
      int64_t t;
      const char* programme;
      const char* path;
      double expected;
    };
    const Case cases[] = {
        {1000, "kaleidoscope", "effects.bloom.luminance", 0.1},
        {1000, "kaleidoscope", "effects.motionBlur.targetFPS", 10},
        {13000, "sun", "effects.pseudoLensFlare.ghosts", 8},
        {13000, "sun", "effects.pseudoLensFlare.tint.0", 3},
        {13000, "sun", "effects.godRay.samples", 256},
        {26000, "hypercube", "effects.motionBlur.samples", 16},
        {26000, "hypercube", "effects.anamorphicLensFlare.tint.2", 3},
        {40000, "shroom", "effects.bokeh.luminance", 0.4},
        {40000, "shroom", "effects.dof.far", 600},
        {52000, "ufo", "effects.pseudoLensFlare.tint.0", 8},
        {52000, "ufo", "effects.anamorphicLensFlare.tint.2", 5},
        {65000, "alien", "effects.radialBlur.luminance", 0.06},
        {72000, "greets", "effects.dof.far", 100},
        {72000, "greets", "fov", 45},
    };
    for (const Case& c : cases) {
      const toolJson& row = Row(c.t);
      EXPECT_EQ(At(row, "programme"), c.programme) << c.t;
      // The tolerance absorbs values that were held as float: 0.1f widened to double is about
      // 0.1000000015, which an exact comparison with 0.1 would turn down.
      EXPECT_NEAR(At(row, c.path).get<double>(), c.expected, 1e-6) << c.t << " " << c.path;
    }
    struct Switch {
      int64_t t;
      const char* effect;
      bool active;
    };
    // Holds effects that must be off as well as on, so a row that reported every effect as active
    // would fail.
    const Switch switches[] = {{1000, "antiAliasing", false}, {13000, "godRay", true},  {26000, "motionBlur", true},
                               {40000, "bokeh", true},        {65000, "radialBlur", true}, {65000, "bloom", false}};
    for (const Switch& s : switches) {
      EXPECT_EQ(At(Row(s.t), std::string("effects.") + s.effect + ".active"), s.active) << s.t << " " << s.effect;
    }
  }
  {
    SCOPED_TRACE("the field of view at the cuts");
    // Where two segments meet, the earlier one holds: 10 at 25600, 120 at 38400.
    EXPECT_FLOAT_EQ(static_cast<float>(At(Row(25600), "fov").get<double>()), 10.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(At(Row(38400), "fov").get<double>()), 120.0f);
    // The first frame after the cut, 200 ms later, already belongs to the next segment, which is
    // near 30 and no longer at 10.
    const double after = At(Row(25800), "fov").get<double>();
    EXPECT_GT(after, 30.0);
    EXPECT_LT(after, 31.0);
    // The projection follows: its y scale is 1 / tan(fov / 2).
    EXPECT_NEAR(At(Row(25600), "projection.5").get<double>(), 1.0 / std::tan(10.0 * M_PI / 360.0), 1e-3);
  }
  {
    SCOPED_TRACE("overlay alpha inside and outside its keys");
    // Caught in the middle of a fade, so bounds are checked instead of an exact alpha.
    const double logo = At(Row(4400), "overlays.logo").get<double>();
    EXPECT_GT(logo, 0.3);
    EXPECT_LT(logo, 0.6);
    // Outside its keys an overlay has no value in the row, which is different from an alpha of 0;
    // At gives null for it.
    EXPECT_TRUE(At(Row(7000), "overlays.logo").is_null());
    EXPECT_TRUE(At(Row(3000), "overlays.radial").is_null());
    // The cut's flash key was added before the strobes and wins where both hold.
    EXPECT_FLOAT_EQ(static_cast<float>(At(Row(25600), "overlays.radial").get<double>()), 1.0f);
    const double strobe = At(Row(26400), "overlays.radial").get<double>();
    EXPECT_GT(strobe, 0.5);
    EXPECT_LT(strobe, 0.55);
    // Three points on one fade: absent before it, partly opaque during it, fully opaque at its
    // end.
    EXPECT_TRUE(At(Row(80000), "overlays.overlay9").is_null());
    const double fading = At(Row(82600), "overlays.overlay9").get<double>();
    EXPECT_GT(fading, 0.0);
    EXPECT_LT(fading, 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(At(Row(84000), "overlays.overlay9").get<double>()), 1.0f);
  }
  {
    SCOPED_TRACE("instanced quads and design lines");
    // The count is sampled before the quads appear, twice while they grow in number, and after
    // they are gone.
    EXPECT_EQ(At(Row(6600), "instancedQuads"), 0);
    EXPECT_EQ(At(Row(8000), "instancedQuads"), 18);
    EXPECT_EQ(At(Row(9000), "instancedQuads"), 49);
    EXPECT_EQ(At(Row(13000), "instancedQuads"), 0);
    EXPECT_TRUE(At(Row(13000), "designLines").get<bool>());
    EXPECT_FALSE(At(Row(20000), "designLines").get<bool>());
  }
}

// A capture that starts later, or writes single frames, steps through every frame from 0
// without drawing them: its frames are the whole run's, byte for byte. Starts lie inside
// every window, on and off the 200 ms grid, early and late in their windows, so that
// scene clocks, cues, shake, particles and motion vectors all have a history to miss.
TEST(CaptureFrames, StartAndAtGiveTheFramesOfTheWholeRun) {
  const std::vector<std::string> common = {"--width", "64", "--height", "36", "--fps", "5"};
  // The name of frame n, with the number padded to five digits: 37 gives "frame_00037.png".
  auto frame = [](const std::filesystem::path& folder, int64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05lld.png", static_cast<long long>(n));
    return folder / name;
  };
  // The index of the first frame at or after ms, which is ms / 200 rounded up. 7300 gives (36500 +
  // 999) / 1000 = 37, the frame at 7400 ms; 31600 lies on the grid and gives 158, its own frame.
  auto firstFrame = [](int64_t ms) { return (ms * 5 + 999) / 1000; };

  TempFolder cwd;
  std::vector<std::string> whole = common;
  // The reference for all comparisons below, made by one process from time 0. Its end must lie
  // beyond the last start and the last single frame that are compared with it.
  whole.insert(whole.end(), {"--end", "86000", "--jobs", "1", "--out", "whole/"});
  const ToolResult all = RunTool(CaptureTool(), whole, cwd.Path(), {kOneThread});
  ASSERT_EQ(all.status, 0) << all.err;

  const int64_t starts[] = {7300, 12900, 19100, 31600, 38500, 45100, 57300, 64100, 67900, 79300};
  for (const int64_t start : starts) {
    const std::string folder = "from_" + std::to_string(start);
    std::vector<std::string> args = common;
    // 400 ms hold two frames wherever the start lies, because the end is excluded: 7300 gives the
    // frames at 7400 and 7600, 31600 those at 31600 and 31800.
    args.insert(args.end(), {"--start", std::to_string(start), "--end", std::to_string(start + 400), "--out",
                             folder + "/"});
    const ToolResult r = RunTool(CaptureTool(), args, cwd.Path(), {kOneThread});
    ASSERT_EQ(r.status, 0) << start << ": " << r.err;
    EXPECT_EQ(Entries(cwd.Path() / folder).size(), 2u) << start;
    for (int64_t n = 0; n < 2; ++n) {
      const Picture part = LoadPng(frame(cwd.Path() / folder, n));
      // A part numbers its frames from 0, the whole run from time 0, hence the offset: frame 0 of
      // the start at 7300 is frame 37 of the whole.
      const Picture run = LoadPng(frame(cwd.Path() / "whole", firstFrame(start) + n));
      // Two unreadable files would both have an empty rgb and compare as equal, so the part must
      // have loaded first.
      ASSERT_EQ(part.width, 64) << start;
      // Compared inside EXPECT_TRUE so that a difference prints this message and not thousands of
      // bytes.
      EXPECT_TRUE(part.rgb == run.rgb) << "--start " << start << ", frame " << n << " differs from the whole run's";
    }
  }

  const int64_t at[] = {3100, 13500, 27700, 44300, 60100, 66600, 81900};
  std::vector<std::string> args = common;
  for (const int64_t t : at) args.insert(args.end(), {"--at", std::to_string(t)});
  args.insert(args.end(), {"--out", "at"});
  const ToolResult r = RunTool(CaptureTool(), args, cwd.Path(), {kOneThread});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const int64_t t : at) {
    // The file is named after the time that was asked for, even when the frame lies later:
    // vortex_3100.png holds frame 16, the one at 3200 ms.
    const Picture single = LoadPng(cwd.Path() / "at" / ("vortex_" + std::to_string(t) + ".png"));
    const Picture run = LoadPng(frame(cwd.Path() / "whole", firstFrame(t)));
    ASSERT_EQ(single.width, 64) << t;
    EXPECT_TRUE(single.rgb == run.rgb) << "--at " << t << " differs from the whole run's frame";
  }
}

// --jobs splits the range into parts rendered by children, each starting as the whole run
// would: the frames keep their names and bytes, and nothing is left in the temporary folder.
TEST(CaptureJobs, PartsWriteTheFramesOfOneProcess) {
  TempFolder cwd, tmp;
  const std::vector<std::string> common = {"--width", "64", "--height", "36", "--fps", "5", "--start", "10100",
                                           "--end", "52000"};
  std::vector<std::string> one = common;
  one.insert(one.end(), {"--jobs", "1", "--out", "one/"});
  std::vector<std::string> three = common;
  three.insert(three.end(), {"--jobs", "3", "--out", "three/"});
  const ToolResult a = RunTool(CaptureTool(), one, cwd.Path(), {kOneThread});
  ASSERT_EQ(a.status, 0) << a.err;
  const ToolResult b = RunTool(CaptureTool(), three, cwd.Path(), {kOneThread, "TMPDIR=" + tmp.Path().string()});
  ASSERT_EQ(b.status, 0) << b.err;

  std::vector<std::filesystem::path> names = Entries(cwd.Path() / "one");
  std::sort(names.begin(), names.end());
  std::vector<std::filesystem::path> parts = Entries(cwd.Path() / "three");
  std::sort(parts.begin(), parts.end());
  ASSERT_EQ(names.size(), 209u);
  EXPECT_EQ(parts, names);
  for (const auto& name : names) {
    EXPECT_TRUE(LoadPng(cwd.Path() / "one" / name).rgb == LoadPng(cwd.Path() / "three" / name).rgb) << name;
  }
  // One bar for the whole, not one per part; what the parts say of the device, once.
  EXPECT_NE(b.err.find("209/209 frames"), std::string::npos) << b.err;
  EXPECT_EQ(b.err.find("progress "), std::string::npos) << b.err;
  const size_t device = b.err.find("gpu: no suitable hardware");
  if (device != std::string::npos) {
    EXPECT_EQ(b.err.find("gpu: no suitable hardware", device + 1), std::string::npos) << b.err;
  }
  EXPECT_TRUE(Entries(tmp.Path()).empty());
}

TEST(CaptureJobs, VideoPartsAreJoinedWithOneSoundtrack) {
  if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0) {
    GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  }
  TempFolder cwd, tmp;
  // 4000 ms at 30 frames per second make 120 frames, which have to survive being split into three
  // parts and joined again.
  const ToolResult r = RunTool(CaptureTool(), {"--width", "64", "--height", "36", "--fps", "30", "--start", "24000",
                                               "--end", "28000", "--jobs", "3", "--out", "clip.mp4"},
                               cwd.Path(), {kOneThread, "TMPDIR=" + tmp.Path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const ToolResult probe = RunTool("/usr/bin/ffprobe",
                                   {"-v", "error", "-count_frames", "-show_entries",
                                    "stream=codec_type,codec_name,width,nb_read_frames", "-of", "csv=p=0", "clip.mp4"},
                                   cwd.Path());
  ASSERT_EQ(probe.status, 0) << probe.err;
  EXPECT_NE(probe.out.find("h264,video,64,120"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("aac,audio"), std::string::npos) << probe.out;
  // The parts follow each other exactly: the last frame starts 119 frames after the first,
  // so the picture keeps to the sound.
  const ToolResult times = RunTool("/usr/bin/ffprobe",
                                   {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time", "-of",
                                    "csv=p=0", "clip.mp4"},
                                   cwd.Path());
  ASSERT_EQ(times.status, 0) << times.err;
  std::vector<double> pts;
  for (size_t begin = 0; begin < times.out.size();) {
    size_t end = times.out.find('\n', begin);
    if (end == std::string::npos) end = times.out.size();
    // An empty line is skipped because atof would turn it into a time of 0.
    if (end > begin) pts.push_back(std::atof(times.out.substr(begin, end - begin).c_str()));
    begin = end + 1;
  }
  ASSERT_EQ(pts.size(), 120u);
  // Packets come in decoding order, in which the times of H.264 frames need not rise.
  std::sort(pts.begin(), pts.end());
  // 119 / 30 is about 3.9667 s. One frame too many or too few at a join would shift the end by
  // 0.033 s, far more than the tolerance.
  EXPECT_NEAR(pts.back() - pts.front(), 119.0 / 30.0, 1e-4);
  EXPECT_EQ(Entries(cwd.Path()), std::vector<std::filesystem::path>{"clip.mp4"});
  EXPECT_TRUE(Entries(tmp.Path()).empty());
}

// Ctrl-C while the parts run: every child stops, and neither the parts, their unpacked
// content nor an unfinished video stays behind.
TEST(CaptureJobs, InterruptStopsEveryPartAndLeavesNothing) {
  TempFolder cwd, tmp;
  // Only the parent gets the signal, so the children stop only if it stops them. A shell without
  // job control starts background commands with SIGINT ignored, so the tool must set its own
  // handler to react. The children are listed before the kill, because afterwards they can no
  // longer be found through their parent; kill -0 merely asks whether a process still exists.
  const std::string script =
      "TMPDIR='" + tmp.Path().string() + "' LP_NUM_THREADS=0 '" + CaptureTool().string() +
      "' --width 64 --height 36 --fps 30 --jobs 2 --out clip.mkv 2>/dev/null & pid=$!\n"
      "sleep 3; children=$(pgrep -P $pid | tr '\\n' ' '); kill -INT $pid; wait $pid; echo \"status $?\"\n"
      "echo \"children $children\"\n"
      "sleep 0.5; for c in $children; do kill -0 $c 2>/dev/null && echo \"alive $c\"; done; true\n";
  const ToolResult r = RunTool("/bin/sh", {"-c", script}, cwd.Path());
  // 130 is 128 plus 2, the number of SIGINT.
  EXPECT_NE(r.out.find("status 130"), std::string::npos) << r.out;
  // An empty list prints exactly this line. Without the check, a run that was interrupted before
  // it had any children would pass the tests below without proving anything.
  EXPECT_EQ(r.out.find("children \n"), std::string::npos) << "the parts had not started: " << r.out;
  EXPECT_EQ(r.out.find("alive"), std::string::npos) << r.out;
  EXPECT_TRUE(Entries(cwd.Path()).empty());
  EXPECT_TRUE(Entries(tmp.Path()).empty());
}

// The parent killed outright (out of memory, SIGKILL) while its parts run: each part finds
// it gone and ends by itself, through its clean-up rather than by SIGPIPE on its next
// progress line, leaving neither its unpacked content nor, for a video, any part behind.
TEST(CaptureJobs, PartsOfAKilledParentCleanUpAndEnd) {
  const bool bFfmpeg = std::system("command -v ffmpeg >/dev/null") == 0;
  // The orphaned parts become this process's children: it can wait for them and see how
  // they ended.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const std::string out : {"frames/", "clip.mkv"}) {
    if (out == "clip.mkv" && !bFfmpeg) continue;
    SCOPED_TRACE(out);
    TempFolder cwd, tmp;
    const pid_t parent = StartTool(CaptureTool(),
                                   {"--width", "64", "--height", "36", "--fps", "30", "--jobs", "3", "--out", out},
                                   cwd.Path(), {kOneThread, "TMPDIR=" + tmp.Path().string()});
    ASSERT_GT(parent, 0);
    // Running: each part has unpacked the content into a folder of its own, and frames
    // are coming out.
    auto running = [&] {
      int content = 0;
      bool bOutput = false;
      for (const auto& name : Entries(tmp.Path())) {
        const std::string text = name.string();
        if (text.starts_with("vortex-capture-parts-")) bOutput = !Entries(tmp.Path() / name).empty();
        else if (text.starts_with("vortex-capture-")) ++content;
      }
      if (std::filesystem::is_directory(cwd.Path() / "frames")) bOutput = !Entries(cwd.Path() / "frames").empty();
      return content == 3 && bOutput;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<pid_t> parts = ChildrenOf(parent);
    ::kill(parent, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    EXPECT_EQ(parts.size(), 3u) << "the parts were not running";

    for (const pid_t part : parts) {
      bool bEnded = false;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!bEnded && std::chrono::steady_clock::now() < limit) {
        bEnded = ::waitpid(part, &status, WNOHANG) == part;
        if (!bEnded) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!bEnded) {
        ::kill(part, SIGKILL);
        ::waitpid(part, &status, 0);
        ADD_FAILURE() << "part " << part << " was still running";
        continue;
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130)
          << "part " << part << (WIFSIGNALED(status) ? " died of signal " + std::to_string(WTERMSIG(status)) : "");
    }
    EXPECT_TRUE(Entries(tmp.Path()).empty());
    EXPECT_FALSE(std::filesystem::exists(cwd.Path() / "clip.mkv"));
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}
