/*
 * Decides what --out stands for, names and writes PNG frames, and feeds raw frames to an ffmpeg
 * child process that makes the video. PlanCaptureOutput comes first, and CaptureFramePath builds
 * names from the plan it fills. For a video, captureVideoPipe::Arguments builds the command, Start
 * launches it through SpawnWithPipe, Write is called with the frames in order, and Finish closes
 * the pipe and reports how ffmpeg ended. The pipe object owns the descriptor and the process
 * between Start and Finish.
 */
#include "tools/capture/captureOutput.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb_image_write.h>

#include "tools/capture/captureJoin.h"

extern char** environ;

namespace {

// Splits a frame pattern at its one placeholder (%d or %0Nd); %% stands for '%'.
// Returns 0 placeholders found, 1, or -1 for an invalid pattern.
int SplitPattern(const std::string& text, std::string& prefix, std::string& suffix, int& padding, std::string& error) {
  // "a%%b_%05d.png" gives prefix "a%b_", padding 5 and suffix ".png". Text is appended, so both
  // strings must come in empty.
  int found = 0;
  std::string* target = &prefix;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *target += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      *target += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    int width = 0;
    // A width counts only after a leading 0, so "%5d" is refused below. The loop stops reading
    // digits once width reaches 100, which keeps it under 1000 and far from overflow; a digit left
    // over then fails the test for 'd'.
    if (j < text.size() && text[j] == '0') {
      ++j;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9' && width < 100) width = width * 10 + (text[j++] - '0');
    }
    if (j >= text.size() || text[j] != 'd' || found == 1) {
      error = "--out may hold one frame number (%d or %05d) and no other '%': " + text;
      return -1;
    }
    found = 1;
    padding = width;
    target = &suffix;
    // i now stands on the 'd', and the loop's own step moves past it.
    i = j;
  }
  return found;
}

// Fills up with zeros but never cuts: 7 with padding 5 gives "00007", 123456 stays as it is.
std::string Padded(int64_t number, int padding) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < padding) digits.insert(0, static_cast<size_t>(padding) - digits.size(), '0');
  return digits;
}

}  // namespace

bool PlanCaptureOutput(const captureOptions& options, captureOutputPlan& plan, std::string& error) {
  plan = captureOutputPlan{};
  const bool bAt = !options.atMs.empty();
  // A run that only prints states or timings writes no pictures unless --out asks for them; the
  // plan then stays as default-constructed.
  if (!bAt && !options.bOutGiven && (!options.stateMs.empty() || options.bBench)) return true;

  // Single frames without --out go to the current folder, since the default name in strOut is a
  // video's.
  const std::string out = bAt && !options.bOutGiven ? std::string(".") : options.strOut;
  std::error_code ec;
  plan.path = std::filesystem::absolute(out, ec);
  if (ec) {
    error = "cannot resolve --out " + out;
    return false;
  }
  std::string prefix, suffix;
  int padding = 0;
  const int placeholders = SplitPattern(plan.path.string(), prefix, suffix, padding, error);
  if (placeholders < 0) return false;
  if (placeholders == 1) {
    plan.eKind = captureOutputKind::PngPattern;
    plan.strPrefix = prefix;
    plan.strSuffix = suffix;
    plan.iPadding = padding;
    return true;
  }
  // Without a placeholder the path is literal: %% in it was only an escape.
  plan.path = prefix;
  // A trailing slash marks a folder even if it does not exist yet; without one, only an existing
  // folder counts. Passing ec turns a failed lookup into false instead of an exception.
  if (out.ends_with('/') || std::filesystem::is_directory(plan.path, ec)) {
    plan.eKind = captureOutputKind::PngFolder;
    return true;
  }
  std::string ext = plan.path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // With --at, a name that does not end in .png, in either case of letters, is taken as a folder.
  if (bAt && ext != ".png") {
    plan.eKind = captureOutputKind::PngFolder;
    return true;
  }
  if (bAt) {
    if (options.atMs.size() > 1) {
      error = "several --at frames need a folder or a %d pattern for --out, not one file name";
      return false;
    }
    plan.eKind = captureOutputKind::PngFile;
    return true;
  }
  plan.eKind = captureOutputKind::Video;
  return true;
}

// Number 7 becomes "f_007.png" under the pattern "f_%03d.png". In a folder it becomes
// "frame_00007.png", or "vortex_7.png" for an --at frame. The other kinds have a single file, so
// the number is ignored.
std::filesystem::path CaptureFramePath(const captureOutputPlan& plan, int64_t number, bool bAtFrame) {
  switch (plan.eKind) {
    case captureOutputKind::PngPattern: return plan.strPrefix + Padded(number, plan.iPadding) + plan.strSuffix;
    case captureOutputKind::PngFolder:
      return plan.path / (bAtFrame ? "vortex_" + std::to_string(number) + ".png" : "frame_" + Padded(number, 5) + ".png");
    default: return plan.path;
  }
}

bool WriteCapturePng(const std::filesystem::path& path, int iWidth, int iHeight, const std::vector<uint8_t>& rgba) {
  // stb reads width × height × 4 bytes without knowing the buffer's length, so a mismatch must be
  // refused before the call.
  if (rgba.size() != static_cast<size_t>(iWidth) * static_cast<size_t>(iHeight) * 4) return false;
  std::vector<uint8_t> opaque = rgba;  // the back buffer's alpha is not part of the picture
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  return stbi_write_png(path.c_str(), iWidth, iHeight, 4, opaque.data(), iWidth * 4) != 0;
}

std::filesystem::path FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string all = path;
  size_t begin = 0;
  // The last entry has no colon after it: end becomes all.size() and begin one more, which ends
  // the loop.
  while (begin <= all.size()) {
    size_t end = all.find(':', begin);
    if (end == std::string::npos) end = all.size();
    const std::string dir = all.substr(begin, end - begin);
    if (!dir.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(dir) / name;
      std::error_code ec;
      // Folders can carry the execute permission too, so the candidate must also be a regular
      // file. The first match in PATH order wins.
      if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    begin = end + 1;
  }
  return {};
}

std::vector<std::string> captureVideoPipe::Arguments(const std::filesystem::path& ffmpeg, const captureOptions& o,
                                                     double dStartSeconds, int64_t llFrames,
                                                     const std::filesystem::path& audio,
                                                     const std::filesystem::path& out, const std::string& partRecord,
                                                     int iThreads) {
  char seconds[64];
  // The length of the picture, given to -t below: 300 frames at 60 fps make "5.000000". It also
  // cuts a soundtrack that runs on past the last frame.
  std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(llFrames) / o.iFps);
  char offset[64];
  std::snprintf(offset, sizeof offset, "%.6f", dStartSeconds);

  // Order matters to ffmpeg: options apply to the next input or output named. Raw frames carry no
  // header, so format, size and rate must stand before pipe:0. The soundtrack's -ss likewise
  // stands before its own -i, and the codec options follow both inputs. -y avoids a question about
  // overwriting, as stdin carries the frames.
  std::vector<std::string> args = {ffmpeg.string(), "-hide_banner", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "rgba",
                                   "-video_size", std::to_string(o.iWidth) + "x" + std::to_string(o.iHeight),
                                   "-framerate", std::to_string(o.iFps), "-i", "pipe:0"};
  // "file:" keeps ffmpeg from reading a protocol or an option out of a path.
  if (!audio.empty()) args.insert(args.end(), {"-ss", offset, "-i", "file:" + audio.string()});
  args.insert(args.end(), {"-map", "0:v:0"});
  if (!audio.empty()) args.insert(args.end(), {"-map", "1:a:0"});
  const std::vector<std::string> video = CaptureVideoCodecArguments(o.eCodec, o.iCrf, out);
  args.insert(args.end(), video.begin(), video.end());
  // With 0 the option is left out and ffmpeg chooses the number itself.
  if (iThreads > 0) args.insert(args.end(), {"-threads", std::to_string(iThreads)});
  if (!audio.empty()) {
    const std::vector<std::string> sound = CaptureAudioCodecArguments(o.eCodec, out);
    args.insert(args.end(), sound.begin(), sound.end());
  }
  if (!partRecord.empty()) args.insert(args.end(), {"-metadata", std::string(kCapturePartTag) + "=" + partRecord});
  const std::vector<std::string> container = CaptureContainerArguments(out, !partRecord.empty());
  args.insert(args.end(), container.begin(), container.end());
  args.insert(args.end(), {"-t", seconds, "file:" + out.string()});
  return args;
}

// Does nothing after Finish, which clears both members. Otherwise the run was abandoned: the child
// is stopped and then waited for, so that it does not remain as a zombie.
captureVideoPipe::~captureVideoPipe() {
  if (m_iFd >= 0) ::close(m_iFd);
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
}

// Starts args[0] with one end of a new pipe as its childFd and hands the other end to the caller,
// who must close it. For stdin the child reads; for any other descriptor it writes. Returns -1,
// with *pParentFd at -1, on failure.
pid_t SpawnWithPipe(const std::vector<std::string>& args, int childFd, int* pParentFd) {
  *pParentFd = -1;
  int fds[2];  // read end, write end
  // O_CLOEXEC keeps both original ends out of the child; the copy made by adddup2 does not inherit
  // the flag. Otherwise the child would hold the write end of its own stdin and never see its end.
  if (args.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const bool childReads = childFd == STDIN_FILENO;
  const int childEnd = childReads ? fds[0] : fds[1];
  // The parent gives up childEnd after the spawn. If it kept it, a reading parent would never see
  // end of file and a writing one would get no error when the child dies.
  const int parentEnd = childReads ? fds[1] : fds[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childEnd, childFd);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] must be a path already, such as one from
  // FindOnPath. It returns the error code itself.
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(childEnd);
  if (rc != 0) {
    ::close(parentEnd);
    return -1;
  }
  *pParentFd = parentEnd;
  return pid;
}

bool captureVideoPipe::Start(const std::vector<std::string>& args, std::string& error) {
  // A child that dies must show up as a failed write, not end this process.
  std::signal(SIGPIPE, SIG_IGN);
  // Success means only that the process exists; arguments that ffmpeg rejects show up later, in
  // Write or Finish.
  m_pid = SpawnWithPipe(args, STDIN_FILENO, &m_iFd);
  if (m_pid < 0) {
    error = args.empty() ? std::string("no ffmpeg to start") : "cannot start " + args[0];
    return false;
  }
  return true;
}

// Blocks while the pipe is full, which holds the renderer to ffmpeg's pace. The stream has no
// frame marks, so rgba must be a whole frame of the size given to Arguments. After false, Finish
// tells how the child ended.
bool captureVideoPipe::Write(const std::vector<uint8_t>& rgba) {
  if (m_iFd < 0) return false;
  const uint8_t* data = rgba.data();
  size_t size = rgba.size();
  while (size > 0) {
    // A write may take only part of the data, so the loop goes on from where it stopped.
    const ssize_t written = ::write(m_iFd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The pipe must be closed before the wait: its end tells ffmpeg that no more frames come, and
// without it both processes would wait for each other. With no child to wait for, the result is
// true.
bool captureVideoPipe::Finish(std::string& error) {
  if (m_iFd >= 0) {
    ::close(m_iFd);
    m_iFd = -1;
  }
  if (m_pid <= 0) return true;
  int status = 0;
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Cleared as soon as the child is reaped, because the system may reuse the number and the
  // destructor would then signal a stranger.
  m_pid = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = WIFEXITED(status) ? "ffmpeg failed with exit code " + std::to_string(WEXITSTATUS(status))
                            : "ffmpeg ended abnormally";
  return false;
}
