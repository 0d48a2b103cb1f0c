// Golden frames: one or two frames of every window of the timeline, a flash and the
// closing fade, rendered by vortex-capture at 160 x 90 and compared with the committed
// pictures by PSNR. The bound catches a broken picture (black, another window, an effect
// gone or blown out) and lets small shader tuning through; after a deliberate change of
// the look, scripts/refresh-golden renders the pictures anew. This run's frames stay in
// <build>/tests/golden/actual/ for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/rgbPicture.h"

#include "tool_process.h"

using namespace tooltest;

namespace {

// Below this the frame is taken to show something else. Measured on this content at
// 160 x 90: two frames of one window 2.4 s apart score 16–21 dB, frames of two windows
// 2–8 dB, a frame against black 3–11 dB; scenes retuned by their authors 22–29 dB, shader
// and effect tuning elsewhere 23–35 dB. Debug, Release and sanitizer builds, and lavapipe
// with or without rasterizer threads, render the same frames exactly.
constexpr double kMinPsnrDb = 20.0;
// A dark frame can score over 20 dB against black (the ufo window did), so the mean level
// must match too: within this many of 255, or this share of the golden frame's mean.
constexpr double kMeanSlack = 4.0;
constexpr double kMeanShare = 0.3;

struct GoldenList {
  std::vector<std::string> options;
  std::vector<std::pair<int64_t, std::string>> frames;  // time, what it shows
};

GoldenList ReadList() {
  GoldenList list;
  std::ifstream in(std::filesystem::path(VORTEX_TEST_SOURCE_DIR) / "frames.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "options") {
      for (std::string w; words >> w;) list.options.push_back(w);
      continue;
    }
    std::string rest;
    std::getline(words, rest);
    list.frames.emplace_back(std::stoll(first), rest);
  }
  return list;
}

using Rgb = testsupport::RgbPicture;

// Peak signal-to-noise ratio over the colour channels; infinite for equal pictures.
double Psnr(const Rgb& a, const Rgb& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - static_cast<double>(b.rgb[i]);
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.rgb.size());
  return mse == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

TEST(GoldenFrames, EveryWindowLooksAsCommitted) {
  const GoldenList list = ReadList();
  ASSERT_FALSE(list.frames.empty());
  const std::filesystem::path actual = std::filesystem::path(VORTEX_BINARY_DIR) / "tests" / "golden" / "actual";
  std::error_code ec;
  std::filesystem::remove_all(actual, ec);
  std::filesystem::create_directories(actual);

  std::vector<std::string> args = list.options;
  for (const auto& [t, what] : list.frames) args.insert(args.end(), {"--at", std::to_string(t)});
  args.insert(args.end(), {"--out", actual.string()});
  TempFolder cwd;
  // One rasterizer thread: several times faster for pictures this small.
  const ToolResult r = RunTool(CaptureTool(), args, cwd.Path(), {"LP_NUM_THREADS=0"});
  ASSERT_EQ(r.status, 0) << r.err;

  for (const auto& [t, what] : list.frames) {
    const std::string name = "vortex_" + std::to_string(t) + ".png";
    const Rgb golden = testsupport::LoadRgbPng(std::filesystem::path(VORTEX_TEST_SOURCE_DIR) / "frames" / name);
    const Rgb frame = testsupport::LoadRgbPng(actual / name);
    ASSERT_FALSE(golden.rgb.empty()) << name << " is not committed; run scripts/refresh-golden";
    ASSERT_EQ(frame.width, golden.width) << name;
    ASSERT_EQ(frame.height, golden.height) << name;
    const double psnr = Psnr(frame, golden);
    const double mean = frame.Brightness();
    const double goldenMean = golden.Brightness();
    std::printf("golden %-18s %7.2f dB  mean %6.1f (golden %6.1f)  %s\n", name.c_str(), psnr, mean, goldenMean,
                what.c_str());
    EXPECT_LE(std::abs(mean - goldenMean), std::max(kMeanSlack, kMeanShare * goldenMean))
        << name << " (" << what << ") is much darker or brighter than its golden frame; see " << actual.string();
    EXPECT_GE(psnr, kMinPsnrDb) << name << " (" << what << ") differs from its golden frame; see " << actual.string()
                                << ", and run scripts/refresh-golden if the change is meant";
  }
}
