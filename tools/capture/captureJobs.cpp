#include "tools/capture/captureJobs.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "demo/sysTimeline.h"
#include "tools/capture/captureBench.h"
#include "tools/capture/captureContent.h"
#include "tools/capture/captureJoin.h"
#include "tools/capture/captureProgress.h"
#include "tools/capture/captureRun.h"

extern char** environ;

namespace {

constexpr const char* kProgram = "vortex-capture";
constexpr const char* kSoundtrack = "vortex_data/moontide.mp3";
// A part learns its parent's process id from this variable.
constexpr const char* kParentVariable = "VORTEX_CAPTURE_PARENT";
// The private folder of a video's parts, made by mkdtemp from this prefix.
constexpr std::string_view kPartsFolderPrefix = "vortex-capture-parts-";

// Frame times per window on the CPU device without rasterizer threads, as a part draws them
// (ms), the windows in timeline order, then the time after the last one. At 640 × 360 and
// 1920 × 1080: medians of LP_NUM_THREADS=0 --jobs 1 --bench. At 3840 × 2160: slices of each
// window drawn by 7 to 12 such processes side by side (the UFO window, whose frames range
// from 11 to 105 s, the mean of nine). The windows do not grow alike with the picture (the
// bokeh and particle ones most), so other sizes interpolate between the nearest two.
constexpr double kSmallPixels = 640.0 * 360.0, kLargePixels = 1920.0 * 1080.0, kHugePixels = 3840.0 * 2160.0;
constexpr double kWindowCostSmall[kSceneWindowCount + 1] = {118, 249, 305, 289, 344, 321, 141, 30};
constexpr double kWindowCostLarge[kSceneWindowCount + 1] = {1051, 1746, 2012, 2391, 4517, 2035, 1105, 250};
constexpr double kWindowCostHuge[kSceneWindowCount + 1] = {1198, 3428, 3819, 7994, 41750, 5284, 1928,
                                                           1000};

void Fail(const std::string& message) { std::cerr << kProgram << ": " << message << "\n"; }

// '%' doubled, so that a literal part of a pattern stays literal when it is passed on.
std::string EscapePercent(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

struct captureChild {
  pid_t pid = -1;
  int iFd = -1;  // its stderr
  std::string buffer;
  int64_t llDone = 0;
  int iStatus = 0;
  bool bRunning = false;
};

// Starts `args` with its stderr on a pipe read by this process and the environment plus
// `setEnv` ("NAME=value" entries replace variables of that name). The child gets SIGTERM
// if this process dies.
bool StartChild(const std::vector<std::string>& args, const std::vector<std::string>& setEnv, captureChild& child) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    const auto same = [&](const std::string& s) {
      return s.size() > name.size() && s.starts_with(name) && s[name.size()] == '=';
    };
    if (std::none_of(setEnv.begin(), setEnv.end(), same)) env.emplace_back(entry);
  }
  env.insert(env.end(), setEnv.begin(), setEnv.end());
  // Everything the child needs is made before fork: after it only async-signal-safe calls.
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before the line above sends nothing.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(fds[1], STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  child.pid = pid;
  child.iFd = fds[0];
  child.bRunning = true;
  return true;
}

// What the gpu layer says of the devices (the choice, a device passed over) is the same
// in every part: it is passed on once.
bool RepeatedDeviceLine(const std::string& line) {
  static std::set<std::string> seen;
  return line.starts_with("gpu: ") && !line.starts_with("gpu: validation: ") && !seen.insert(line).second;
}

// Reads what the child wrote: progress lines are counted, anything else is passed on.
void ReadChild(captureChild& child) {
  char chunk[4096];
  const ssize_t n = ::read(child.iFd, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    if (!child.buffer.empty()) std::cerr << child.buffer << "\n";
    child.buffer.clear();
    ::close(child.iFd);
    child.iFd = -1;
    return;
  }
  child.buffer.append(chunk, static_cast<size_t>(n));
  size_t end = 0;
  while ((end = child.buffer.find('\n')) != std::string::npos) {
    const std::string line = child.buffer.substr(0, end);
    child.buffer.erase(0, end + 1);
    if (const auto done = captureProgress::ParsePartLine(line)) {
      child.llDone = *done;
    } else if (!RepeatedDeviceLine(line)) {
      std::cerr << line << "\n";
    }
  }
}

}  // namespace

double CaptureFrameCost(int64_t llTime, int64_t llPixels) {
  const int w = static_cast<int>(SceneWindowAt(llTime));
  const double small = kWindowCostSmall[w], large = kWindowCostLarge[w], huge = kWindowCostHuge[w];
  const double pixels = static_cast<double>(std::max<int64_t>(llPixels, 1));
  // Linear in the pixels between the measured sizes and beyond the largest; below the
  // small one, in proportion to it.
  if (pixels <= kSmallPixels) return small * pixels / kSmallPixels;
  if (pixels <= kLargePixels) return small + (large - small) * (pixels - kSmallPixels) / (kLargePixels - kSmallPixels);
  return large + (huge - large) * (pixels - kLargePixels) / (kHugePixels - kLargePixels);
}

std::vector<capturePart> SplitCaptureRange(const captureOptions& o, int64_t llFirst, int64_t llEnd, int iJobs) {
  std::vector<capturePart> parts;
  if (llEnd <= llFirst) return parts;
  const int64_t jobs = std::clamp<int64_t>(iJobs, 1, llEnd - llFirst);
  double total = 0.0;
  const int64_t pixels = int64_t{o.iWidth} * o.iHeight;
  for (int64_t k = llFirst; k < llEnd; ++k) total += CaptureFrameCost(CaptureFrameTime(o, k), pixels);
  double sum = 0.0;
  capturePart part{llFirst, llFirst};
  for (int64_t k = llFirst; k < llEnd; ++k) {
    sum += CaptureFrameCost(CaptureFrameTime(o, k), pixels);
    part.llEnd = k + 1;
    const int64_t cut = static_cast<int64_t>(parts.size()) + 1;
    // Leave at least one frame for each part still to come.
    const bool bRoomLeft = llEnd - part.llEnd >= jobs - cut;
    if (cut < jobs && (sum >= total * static_cast<double>(cut) / static_cast<double>(jobs) || !bRoomLeft)) {
      parts.push_back(part);
      part = {k + 1, k + 1};
    }
  }
  if (part.llEnd > part.llFirst) parts.push_back(part);
  return parts;
}

int DefaultCaptureJobs(int iWidth, int iHeight, bool bVideo) {
  // Measured over the whole demo at 640 × 360 on 16 cores: 4 processes 2.5 times one
  // process, 8 processes 3.1, 16 processes 3.4; so a process per core, as long as the
  // memory lasts. A process holds about 300 MB plus 170 bytes per pixel, and each of its
  // rasterizer threads about 20 bytes per pixel more (2160p: 1.67 GB without threads,
  // 2.10 GB with three). The cores' threads are shared out among however many processes
  // run, so their memory is set aside once. A video part's encoder holds its look-ahead
  // frames: x264 at 2160p with one to four threads 1.5 to 1.8 GB, about 220 bytes per pixel.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  int64_t jobs = std::clamp(cores, 1u, 16u);
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    }
    std::fclose(f);
    const int64_t pixels = int64_t{iWidth} * iHeight;
    const int64_t perProcess = (int64_t{300} << 20) + (bVideo ? 170 + 220 : 170) * pixels;
    const int64_t threads = int64_t{cores} * 20 * pixels;
    if (kb > 0) jobs = std::clamp<int64_t>((kb * 1024 - threads) / perProcess, 1, jobs);
  }
  return static_cast<int>(jobs);
}

int RunCaptureJobs(const captureOptions& o, const captureOutputPlan& plan, const std::filesystem::path& ffmpeg,
                   const std::vector<capturePart>& parts, int iProcesses, const std::atomic<bool>& interrupted) {
  const bool bVideo = plan.eKind == captureOutputKind::Video;
  const int64_t llFirst = parts.front().llFirst;
  const int64_t llFrames = parts.back().llEnd - llFirst;
  const double wallStart = CaptureWallMs();

  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    Fail("cannot find this program to run its parts");
    return kCaptureFailed;
  }
  // Video parts go to a private folder beside nothing else, removed in every case.
  std::filesystem::path partsDir;
  if (bVideo) {
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (std::string(kPartsFolderPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
      Fail("cannot make a temporary folder in " + base.string());
      return kCaptureFailed;
    }
    partsDir = pattern;
  }
  struct RemoveParts {
    std::filesystem::path dir;
    ~RemoveParts() {
      std::error_code e;
      if (!dir.empty()) std::filesystem::remove_all(dir, e);
    }
  } removeParts{partsDir};

  // The rasterizer threads are shared out unless the caller chose them; a process with
  // one core of its own does best without worker threads at all.
  const size_t processes = std::clamp<size_t>(static_cast<size_t>(std::max(iProcesses, 1)), 1, parts.size());
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int share = static_cast<int>(cores / processes);
  const int threads = std::getenv("LP_NUM_THREADS") ? -1 : (share <= 1 ? 0 : share);

  std::vector<captureChild> children(parts.size());
  std::vector<std::filesystem::path> partFiles(parts.size());
  bool bFailed = false;
  // The parts of the dearest frames (the fewest frames for their share) start first: their
  // estimate is the likeliest to be short, and the cheap ones fill in at the end.
  std::vector<size_t> order(parts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return parts[a].llEnd - parts[a].llFirst < parts[b].llEnd - parts[b].llFirst;
  });
  size_t next = 0;  // in `order`, the first part not started
  auto startNext = [&]() {
    const size_t i = order[next++];
    std::string out;
    switch (plan.eKind) {
      case captureOutputKind::PngFolder: out = plan.path.string() + "/"; break;
      case captureOutputKind::PngPattern:
        out = EscapePercent(plan.strPrefix) + (plan.iPadding > 0 ? "%0" + std::to_string(plan.iPadding) + "d" : "%d") +
              EscapePercent(plan.strSuffix);
        break;
      default:
        partFiles[i] = partsDir / ("part_" + std::to_string(i) + plan.path.extension().string());
        out = partFiles[i].string();
        break;
    }
    std::vector<std::string> args = {self.string(),
                                     "--width", std::to_string(o.iWidth),
                                     "--height", std::to_string(o.iHeight),
                                     "--fps", std::to_string(o.iFps),
                                     "--start", std::to_string(o.llStartMs),
                                     "--end", std::to_string(o.llEndMs),
                                     "--out", out,
                                     "--part", std::to_string(i + 1) + "/" + std::to_string(parts.size())};
    if (bVideo) args.insert(args.end(), {"--codec", CaptureCodecName(o.eCodec)});
    if (bVideo && o.iCrf >= 0) args.insert(args.end(), {"--crf", std::to_string(o.iCrf)});
    std::vector<std::string> env = {std::string(kParentVariable) + "=" + std::to_string(::getpid())};
    if (threads >= 0) env.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    if (!StartChild(args, env, children[i])) {
      Fail("cannot start a part of the capture");
      bFailed = true;
    }
  };
  auto running = [&]() {
    size_t n = 0;
    for (const captureChild& c : children) n += c.bRunning ? 1 : 0;
    return n;
  };

  captureProgress progress(llFrames, false);
  bool bStopping = false;
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<captureChild*> readers;
    for (captureChild& c : children) {
      if (c.iFd < 0) continue;
      fds.push_back({c.iFd, POLLIN, 0});
      readers.push_back(&c);
    }
    for (captureChild& c : children) {
      if (!c.bRunning || c.iFd >= 0) continue;
      // Its output is closed: it has ended or is about to.
      while (::waitpid(c.pid, &c.iStatus, 0) < 0 && errno == EINTR) {
      }
      c.bRunning = false;
      if (!WIFEXITED(c.iStatus) || WEXITSTATUS(c.iStatus) != kCaptureOk) bFailed = true;
    }
    if (!bStopping && (bFailed || interrupted)) {
      bStopping = true;
      for (captureChild& c : children) {
        if (c.bRunning) ::kill(c.pid, SIGTERM);
      }
    }
    // A process that has finished its part makes room for the next one.
    bool bStarted = false;
    while (!bStopping && !bFailed && next < parts.size() && running() < processes) {
      startNext();
      bStarted = true;
    }
    if (bStarted) continue;  // their output joins the poll
    if (fds.empty()) break;
    if (::poll(fds.data(), fds.size(), 100) > 0) {
      for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents) ReadChild(*readers[i]);
      }
    }
    int64_t done = 0;
    for (const captureChild& c : children) done += c.llDone;
    if (!bStopping && done < llFrames) progress.Update(done);
  }
  if (interrupted) {
    Fail("interrupted");
    return kCaptureInterrupted;
  }
  if (bFailed) {
    Fail("a part of the capture failed (its messages are above)");
    return kCaptureFailed;
  }
  progress.Update(llFrames, true);

  if (bVideo) {
    const std::filesystem::path list = partsDir / "parts.txt";
    std::vector<int64_t> frames;
    for (const capturePart& part : parts) frames.push_back(part.llEnd - part.llFirst);
    if (!WriteCaptureJoinList(list, partFiles, frames, o.iFps)) {
      Fail("cannot write " + list.string());
      return kCaptureFailed;
    }
    // The soundtrack comes out of the archive once, for the join.
    captureWorkDir work;
    std::string error;
    if (!work.Open(FindCaptureArchive(), error)) {
      Fail(error);
      return kCaptureFailed;
    }
    const std::filesystem::path audio = work.Root() / kSoundtrack;
    if (!std::filesystem::is_regular_file(audio, ec)) {
      Fail(std::string("the soundtrack is missing from the archive: ") + kSoundtrack);
      return kCaptureFailed;
    }
    const int code = RunCaptureProgram(CaptureJoinArguments(ffmpeg, list, audio, static_cast<double>(llFirst) / o.iFps,
                                                            llFrames, o.iFps, o.eCodec, plan.path),
                                       interrupted);
    if (interrupted || code != 0) {
      std::filesystem::remove(plan.path, ec);
      Fail(interrupted ? "interrupted" : "ffmpeg could not join the parts (its messages are above)");
      return interrupted ? kCaptureInterrupted : kCaptureFailed;
    }
  }

  if (o.bBench) {
    const double seconds = (CaptureWallMs() - wallStart) / 1000.0;
    char line[160];
    const double fps = seconds > 0.0 ? static_cast<double>(llFrames) / seconds : 0.0;
    std::snprintf(line, sizeof line,
                  "throughput: %lld frames in %.1f s, %.2f frames per second (%zu processes, %zu parts)\n",
                  static_cast<long long>(llFrames), seconds, fps, processes, parts.size());
    std::cerr << line;
  }
  return kCaptureOk;
}

int RunCaptureProgram(const std::vector<std::string>& args, const std::atomic<bool>& interrupted) {
  captureChild child;
  if (!StartChild(args, {}, child)) return -1;
  while (child.iFd >= 0) {
    pollfd p{child.iFd, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) ReadChild(child);
    if (interrupted) ::kill(child.pid, SIGTERM);
  }
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CaptureIsJobsPart() { return std::getenv(kParentVariable) != nullptr; }

int CaptureEncoderThreads() {
  const char* threads = std::getenv("LP_NUM_THREADS");
  if (!CaptureIsJobsPart() || !threads) return 0;
  return std::clamp(std::atoi(threads), 1, 64);
}

bool CaptureParentGone() {
  static const pid_t parent = [] {
    const char* text = std::getenv(kParentVariable);
    return text ? static_cast<pid_t>(std::atol(text)) : pid_t{0};
  }();
  return parent > 0 && ::getppid() != parent;
}

void RemoveOrphanedCaptureParts(const std::filesystem::path& partFile) {
  const std::filesystem::path folder = partFile.parent_path();
  if (!folder.filename().string().starts_with(kPartsFolderPrefix)) return;
  // The other parts may be removing it at the same time: an entry gone under one of them
  // stops its pass, and the next pass takes what is left.
  std::error_code ec;
  for (int pass = 0; pass < 8; ++pass) {
    if (std::filesystem::symlink_status(folder, ec).type() != std::filesystem::file_type::directory) return;
    std::filesystem::remove_all(folder, ec);
  }
}
