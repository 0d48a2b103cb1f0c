/*
 * Turns the command line into a captureOptions and converts between frame numbers and demo time.
 * ParseCaptureOptions reads the arguments from left to right into the struct, with ParseWhole and
 * ParsePart guarding the numbers. Rules that tie options together are checked after the last
 * argument, so they hold in whatever order the options were typed. Parsing stops at the first
 * error with one line in error, while options keeps what earlier arguments set. The two time
 * functions divide or scale by iFps, which the parser keeps at 1 or more.
 */
#include "tools/capture/captureOptions.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace {

// A picture at this limit in both directions takes 16384 × 16384 × 4 = 2^30 bytes of RGBA, which
// still fits a signed 32-bit count.
constexpr int kMaxSize = 16384;
// Up to this rate CaptureFrameTime gives neighbouring frames different milliseconds; at exactly
// 1000, frame n is at n ms.
constexpr int kMaxFps = 1000;
constexpr int kMaxJobs = 256;
constexpr int kMaxParts = 100000;
// Far beyond the demo's end; keeps n × 1000 and every sum of times well inside 64 bits.
constexpr int64_t kMaxTimeMs = int64_t{1} << 40;

// The number in text if it lies in [lo, hi], both ends included, else none. from_chars skips no
// blanks, takes no plus sign and reports a number too large for 64 bits through ec, so " 5", "+5"
// and an overflow are refused alike.
std::optional<int64_t> ParseWhole(std::string_view text, int64_t lo, int64_t hi) {
  int64_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // ptr must have reached the end: for "12x" from_chars succeeds with 12 but stops at the x.
  if (text.empty() || ec != std::errc() || ptr != last || value < lo || value > hi) return std::nullopt;
  return value;
}

// "K/N" with 1 ≤ K ≤ N ≤ kMaxParts.
bool ParsePart(std::string_view text, int& part, int& count) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  // N is read first because it is K's upper bound. "2/3" gives 2 of 3, "4/3" and "0/3" fail on K,
  // and "1/2/3" fails on N, since "2/3" is not a number. The outputs are written only when both
  // are good.
  const std::optional<int64_t> n = ParseWhole(text.substr(slash + 1), 1, kMaxParts);
  const std::optional<int64_t> k = n ? ParseWhole(text.substr(0, slash), 1, *n) : std::nullopt;
  if (!k) return false;
  part = static_cast<int>(*k);
  count = static_cast<int>(*n);
  return true;
}

}  // namespace

// The defaults and ranges in this text are literals: a change to captureOptions' initial values,
// such as 1280 x 720 or 86000, or to a codec's quality range has to be repeated here.
std::string CaptureUsage() {
  return "usage: vortex-capture [--width W] [--height H] [--fps N] [--start MS] [--end MS]\n"
         "                      [--at MS]... [--state MS]... [--out PATH] [--jobs N | --part K/N]\n"
         "                      [--codec NAME] [--crf N] [--bench]\n"
         "       vortex-capture --join PART... --out FILE\n"
         "  --width W, --height H  picture size in pixels (default 1280 x 720)\n"
         "  --fps N                frames per second of demo time (default 60)\n"
         "  --start MS, --end MS   demo time range in milliseconds, end exclusive (default 0, 86000)\n"
         "  --at MS                write only the first frame at or after MS as a PNG (repeatable;\n"
         "                         not with --start or --end)\n"
         "  --state MS             print what the sequence has set at MS as one JSON line (repeatable)\n"
         "  --out PATH             a video file (vortex.mp4 by default; .mp4, .mkv, .mov or .webm picks\n"
         "                         the container), a folder or a pattern with %d for PNG frames\n"
         "  --codec NAME           the video's codec: h264 (default), hevc, av1, vp9 (4:2:0 for players\n"
         "                         and upload sites), ffv1 (lossless RGB) or prores (4444) for editing\n"
         "  --crf N                the codec's constant quality, lower is better (h264, hevc: 0-51,\n"
         "                         default 18 and 20; av1, vp9: 0-63, default 28 and 24)\n"
         "  --jobs N               render a range (frames or video) with N processes at once, each\n"
         "                         starting as the whole run would (default: the machine's fastest)\n"
         "  --bench                print start-up times and frame times per window after the run\n"
         "                         (with several jobs: the throughput of the whole)\n"
         "  --part K/N             render only the K-th of N parts of the range (split as --jobs splits\n"
         "                         it), in one process: PNG frames under their names in the whole, or a\n"
         "                         silent video that records its place for --join\n"
         "  --join PART... --out FILE\n"
         "                         join the video parts of one capture (all N, any order) without\n"
         "                         re-encoding, with the soundtrack\n";
}

bool ParseCaptureOptions(int argc, const char* const* argv, captureOptions& options, std::string& error) {
  std::string firstOther;  // the first option that --join does not take
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    // Only the first '=' splits, so --out=a=b.mp4 has the value a=b.mp4.
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }

    // Noted here but judged after the loop, because --join may come after the option it conflicts
    // with.
    if (name != "--out" && name != "--join" && firstOther.empty()) firstOther = std::string(name);

    if (name == "--join") {
      // The parts are the arguments up to the next option.
      if (inlineValue) options.joinParts.emplace_back(*inlineValue);
      // Each file is consumed here, so the outer loop does not meet it as an unknown argument. A
      // file whose name itself starts with two dashes can be given inline, as --join=NAME.
      while (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) {
        options.joinParts.emplace_back(argv[++i]);
      }
      if (options.joinParts.empty()) {
        error = "--join needs the part files";
        return false;
      }
      continue;
    }

    if (name == "--bench" || name == "--help" || name == "-h") {
      if (inlineValue) {
        error = std::string(name) + " takes no value";
        return false;
      }
      (name == "--bench" ? options.bBench : options.bHelp) = true;
      continue;
    }

    // Tested before a value is looked for, so a misspelt option at the end of the line is reported
    // as unknown and not as lacking a value. A bare word that follows no option ends here too.
    const bool bKnown = name == "--width" || name == "--height" || name == "--fps" || name == "--start" ||
                        name == "--end" || name == "--at" || name == "--state" || name == "--out" ||
                        name == "--jobs" || name == "--part" || name == "--codec" || name == "--crf";
    if (!bKnown) {
      error = "unknown argument: " + std::string(arg);
      return false;
    }
    std::string_view value;
    // An inline value may be empty: --fps= does not take the next argument but passes on an empty
    // text, which ParseWhole refuses.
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

    if (name == "--part") {
      if (!ParsePart(value, options.iPart, options.iPartCount)) {
        error = "--part needs K/N, the K-th of N parts (1 <= K <= N <= " + std::to_string(kMaxParts) + "), not \"" +
                std::string(value) + "\"";
        return false;
      }
      continue;
    }
    if (name == "--codec") {
      const std::optional<captureCodec> codec = ParseCaptureCodec(value);
      if (!codec) {
        error = "--codec needs one of " + CaptureCodecNames() + ", not \"" + std::string(value) + "\"";
        return false;
      }
      options.eCodec = *codec;
      options.bCodecGiven = true;
      continue;
    }

    // --start, --end, --at and --state keep both of these bounds; --crf keeps the lower one.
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
    } else if (name == "--crf") {
      hi = 63;  // the widest codec's; the codec's own range is checked below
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
    else if (name == "--crf") options.iCrf = static_cast<int>(*number);
    else options.stateMs.push_back(*number);
    // Records that the option was typed, not that it changed anything: --start 0 equals the
    // default and still rules out --at.
    if (name == "--start" || name == "--end") options.bRangeGiven = true;
  }

  // Defaults take part in this: --start 90000 alone fails, since llEndMs is still 86000.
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
  if (!options.joinParts.empty() && !firstOther.empty() && !options.bHelp) {
    error = "--join takes the size, frame rate, range and codec from its parts: give it only the parts and --out, "
            "not " + firstOther;
    return false;
  }
  // ParsePart accepts no K below 1, so iPart > 0 means that --part was given.
  if (options.iPart > 0 && (!options.atMs.empty() || !options.stateMs.empty())) {
    error = "--part renders a part of a range and cannot go with --at or --state";
    return false;
  }
  // A part is a process of its own, so that the parts run side by side on any machines.
  if (options.iPart > 0 && options.iJobs > 0) {
    error = "--part renders in one process and cannot go with --jobs (run more parts instead)";
    return false;
  }
  // This has to wait for the end of the loop, because --codec may follow --crf. For example, --crf
  // 55 passes the general limit of 63 but is too high for h264, whose range the usage text gives
  // as 0-51. The initial -1 skips the check.
  if (options.iCrf >= 0) {
    const std::optional<captureCrfRange> range = CaptureCrfRange(options.eCodec);
    if (!range) {
      error = std::string("--crf: ") + CaptureCodecName(options.eCodec) + " has no constant-quality setting (" +
              (options.eCodec == captureCodec::Ffv1 ? "it is lossless" : "it keeps its 4444 profile's quality") + ")";
      return false;
    }
    if (options.iCrf < range->iLo || options.iCrf > range->iHi) {
      error = "--crf for " + std::string(CaptureCodecName(options.eCodec)) + " needs a whole number from " +
              std::to_string(range->iLo) + " to " + std::to_string(range->iHi) + ", not " +
              std::to_string(options.iCrf);
      return false;
    }
  }
  // Gives both lists the ascending order that captureOptions promises. A time given twice stays in
  // the list twice.
  std::sort(options.atMs.begin(), options.atMs.end());
  std::sort(options.stateMs.begin(), options.stateMs.end());
  return true;
}

// At 60 fps, frames 1, 2 and 3 are at 16, 33 and 50 ms. Each time is computed from n itself, so
// the truncation does not add up as it would with a fixed step of 16 ms.
int64_t CaptureFrameTime(const captureOptions& options, int64_t n) { return n * 1000 / options.iFps; }

// Adding 999 makes the division round up. At 60 fps, 17 ms gives (1020 + 999) / 1000 = 2, since
// frame 1 is at 16 ms, and 50 ms gives exactly 3. CaptureFrameTime's truncation cannot upset this,
// because llMs is a whole number. For an exclusive end, the result is one past the last frame
// inside the range.
int64_t CaptureFirstFrameAtOrAfter(const captureOptions& options, int64_t llMs) {
  // n × 1000 / fps ≥ d  ⇔  n ≥ ceil(d × fps / 1000)
  return llMs <= 0 ? 0 : (llMs * options.iFps + 999) / 1000;
}
