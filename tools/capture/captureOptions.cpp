#include "tools/capture/captureOptions.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace {

constexpr int kMaxSize = 16384;
constexpr int kMaxFps = 1000;
constexpr int kMaxJobs = 256;
// Far beyond the demo's end; keeps n × 1000 and every sum of times well inside 64 bits.
constexpr int64_t kMaxTimeMs = int64_t{1} << 40;

std::optional<int64_t> ParseWhole(std::string_view text, int64_t lo, int64_t hi) {
  int64_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (text.empty() || ec != std::errc() || ptr != last || value < lo || value > hi) return std::nullopt;
  return value;
}

}  // namespace

std::string CaptureUsage() {
  return "usage: vortex-capture [--width W] [--height H] [--fps N] [--start MS] [--end MS]\n"
         "                      [--at MS]... [--state MS]... [--out PATH] [--jobs N] [--bench]\n"
         "  --width W, --height H  picture size in pixels (default 1280 x 720)\n"
         "  --fps N                frames per second of demo time (default 60)\n"
         "  --start MS, --end MS   demo time range in milliseconds, end exclusive (default 0, 86000)\n"
         "  --at MS                write only the first frame at or after MS as a PNG (repeatable;\n"
         "                         not with --start or --end)\n"
         "  --state MS             print what the sequence has set at MS as one JSON line (repeatable)\n"
         "  --out PATH             a video file (vortex.mp4 by default; the extension picks the format),\n"
         "                         a folder or a pattern with %d for PNG frames\n"
         "  --jobs N               render a range (frames or video) with N processes at once, each\n"
         "                         starting as the whole run would (default: the machine's fastest)\n"
         "  --bench                print start-up times and frame times per window after the run\n"
         "                         (with several jobs: the throughput of the whole)\n"
         "  --part N               used by --jobs: one part, its PNG frames numbered from N, its video\n"
         "                         silent, its progress reported as lines\n";
}

bool ParseCaptureOptions(int argc, const char* const* argv, captureOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }

    if (name == "--bench" || name == "--help" || name == "-h") {
      if (inlineValue) {
        error = std::string(name) + " takes no value";
        return false;
      }
      (name == "--bench" ? options.bBench : options.bHelp) = true;
      continue;
    }

    const bool bKnown = name == "--width" || name == "--height" || name == "--fps" || name == "--start" ||
                        name == "--end" || name == "--at" || name == "--state" || name == "--out" ||
                        name == "--jobs" || name == "--part";
    if (!bKnown) {
      error = "unknown argument: " + std::string(arg);
      return false;
    }
    std::string_view value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      error = std::string(name) + " needs a value";
      return false;
    }

    if (name == "--out") {
      if (value.empty()) {
        error = "--out needs a path";
        return false;
      }
      options.strOut = std::string(value);
      options.bOutGiven = true;
      continue;
    }

    int64_t lo = 0;
    int64_t hi = kMaxTimeMs;
    if (name == "--width" || name == "--height") {
      lo = 1;
      hi = kMaxSize;
    } else if (name == "--fps") {
      lo = 1;
      hi = kMaxFps;
    } else if (name == "--jobs") {
      lo = 1;
      hi = kMaxJobs;
    }
    const std::optional<int64_t> number = ParseWhole(value, lo, hi);
    if (!number) {
      error = std::string(name) + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
              ", not \"" + std::string(value) + "\"";
      return false;
    }
    if (name == "--width") options.iWidth = static_cast<int>(*number);
    else if (name == "--height") options.iHeight = static_cast<int>(*number);
    else if (name == "--fps") options.iFps = static_cast<int>(*number);
    else if (name == "--start") options.llStartMs = *number;
    else if (name == "--end") options.llEndMs = *number;
    else if (name == "--at") options.atMs.push_back(*number);
    else if (name == "--jobs") options.iJobs = static_cast<int>(*number);
    else if (name == "--part") options.llPart = *number;
    else options.stateMs.push_back(*number);
    if (name == "--start" || name == "--end") options.bRangeGiven = true;
  }

  if (options.llEndMs <= options.llStartMs) {
    error = "--end (" + std::to_string(options.llEndMs) + ") must be after --start (" +
            std::to_string(options.llStartMs) + ")";
    return false;
  }
  // Both would share one --out, and the frames of a range would not be single frames.
  if (!options.atMs.empty() && options.bRangeGiven) {
    error = "--at writes single frames and cannot go with --start or --end";
    return false;
  }
  std::sort(options.atMs.begin(), options.atMs.end());
  std::sort(options.stateMs.begin(), options.stateMs.end());
  return true;
}

int64_t CaptureFrameTime(const captureOptions& options, int64_t n) { return n * 1000 / options.iFps; }

int64_t CaptureFirstFrameAtOrAfter(const captureOptions& options, int64_t llMs) {
  // n × 1000 / fps ≥ d  ⇔  n ≥ ceil(d × fps / 1000)
  return llMs <= 0 ? 0 : (llMs * options.iFps + 999) / 1000;
}
