/*
 * Joins separately rendered video parts into one file without encoding the picture again, and adds
 * the soundtrack. Each part carries a text record of its place in the capture; RunCaptureJoin has
 * ffprobe read it back, checks that the records agree and cover the range, then lets ffmpeg copy
 * the video and encode the sound. ReadPart must have filled every place before CheckFit sorts the
 * parts, and the list for ffmpeg is written in that sorted order. RunCaptureJobs uses the same
 * list writer and argument builder for its own parts, without going through the records.
 */
#include "tools/capture/captureJoin.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/capture/captureContent.h"
#include "tools/capture/captureJobs.h"
#include "tools/capture/captureOutput.h"
#include "tools/capture/captureRun.h"

namespace {

constexpr const char* kProgram = "vortex-capture";
// Relative to the folder the archive is unpacked into; captureJobs.cpp names the same file for its
// own join.
constexpr const char* kSoundtrack = "vortex_data/moontide.mp3";

void Fail(const std::string& message) { std::cerr << kProgram << ": " << message << "\n"; }

// Accepts the text only if all of it is one number: "12x" stops before the end, "-3" is negative,
// and a number too large for int64_t or an empty text sets an error. Each of these gives none.
std::optional<int64_t> Whole(std::string_view text) {
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// "a<sep>b" as two whole numbers.
bool Pair(std::string_view text, char sep, int64_t& a, int64_t& b) {
  // Splits at the first separator, so "0-240" gives 0 and 240, while "1-2-3" fails because "2-3"
  // is not a whole number.
  const size_t at = text.find(sep);
  if (at == std::string_view::npos) return false;
  const std::optional<int64_t> x = Whole(text.substr(0, at)), y = Whole(text.substr(at + 1));
  if (!x || !y) return false;
  // Written only once both halves are valid, so a failed call leaves the caller's values as they
  // were.
  a = *x;
  b = *y;
  return true;
}

// The program's standard output (its stderr passes through); false when it could not run
// or did not exit with 0.
bool ReadProgram(const std::vector<std::string>& args, std::string& out) {
  int fd = -1;
  const pid_t pid = SpawnWithPipe(args, STDOUT_FILENO, &fd);
  if (pid < 0) return false;
  char chunk[4096];
  // Reads to the end of the output even when the text is no longer kept: a child writing into a
  // full pipe would stall.
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A record and a count are short; anything longer is not ours and need not be kept.
    if (out.size() < (1u << 16)) out.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  // The wait collects the child's status and is repeated when a signal breaks it off. A child
  // ended by a signal counts as failed, however much it wrote.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The path is made absolute because the current directory changes before the join; place is filled
// in by ReadPart.
struct partFile {
  std::filesystem::path path;
  std::string name;  // as given, for messages
  capturePartPlace place;
};

// Names every field CheckFit compares, so the two descriptions in its message show the difference.
// The range's end is printed as recorded, one past the last frame, where Frames names the last
// frame itself.
std::string Describe(const capturePartPlace& p) {
  return "part " + std::to_string(p.iPart) + "/" + std::to_string(p.iCount) + " of frames " +
         std::to_string(p.llRangeFirst) + "-" + std::to_string(p.llRangeEnd) + " at " + std::to_string(p.iFps) +
         " fps, " + std::to_string(p.iWidth) + "x" + std::to_string(p.iHeight) + ", " + CaptureCodecName(p.eCodec);
}

// Takes a half-open range and prints it inclusive: 0 and 240 give "frames 0-239".
std::string Frames(int64_t a, int64_t b) { return "frames " + std::to_string(a) + "-" + std::to_string(b - 1); }

// Reads a part's record and checks that the file holds the frames it records.
bool ReadPart(const std::filesystem::path& ffprobe, partFile& part, std::string& error) {
  std::string out;
  // Counting packets reads through the whole file but decodes nothing; one packet is taken as one
  // frame. The "file:" prefix keeps a name with a colon in it from being read as a protocol.
  if (!ReadProgram({ffprobe.string(), "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_packets:format_tags=" + std::string(kCapturePartTag), "-of", "default=nw=1",
                    "file:" + part.path.string()},
                   out)) {
    error = part.name + " cannot be read as a video (ffprobe's messages are above)";
    return false;
  }
  std::optional<capturePartPlace> place;
  std::optional<int64_t> packets;
  const std::string tagKey = "TAG:" + std::string(kCapturePartTag) + "=";
  // Takes the output line by line; a last line without a newline ends at the end of the text.
  for (size_t begin = 0; begin < out.size();) {
    size_t end = out.find('\n', begin);
    if (end == std::string::npos) end = out.size();
    const std::string_view line = std::string_view(out).substr(begin, end - begin);
    begin = end + 1;
    // Matroska writes tag names in capitals.
    const auto same = [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    // The length is tested first because std::equal reads as many characters from the line as the
    // key has. Being strictly longer also passes over an empty record.
    const bool bTag = line.size() > tagKey.size() && std::equal(tagKey.begin(), tagKey.end(), line.begin(), same);
    if (bTag) place = ParseCapturePartPlace(line.substr(tagKey.size()));
    // 16 is the length of "nb_read_packets=". A value that is not a number leaves the count empty.
    if (line.starts_with("nb_read_packets=")) packets = Whole(line.substr(16));
  }
  if (!place) {
    error = part.name + " is not a part made by vortex-capture --part: it holds no record of its place";
    return false;
  }
  const int64_t frames = place->llEnd - place->llFirst;
  // An empty count differs from every number, so a file without one fails here too. A record of
  // frames 0-240 needs exactly 240 packets.
  if (packets != frames) {
    error = part.name + " holds " + (packets ? std::to_string(*packets) : std::string("no")) +
            " frames where its record says " + std::to_string(frames) + ": it is unfinished or was changed";
    return false;
  }
  part.place = *place;
  return true;
}

// Empty when the parts, in order of their frames, cover their range exactly once.
std::string CheckFit(std::vector<partFile>& parts) {
  // Refers to the first slot, not to a fixed part: after the sort below it is the part with the
  // earliest frames. That does no harm to the range read from it, which by then is equal in all
  // parts. The vector must not be empty.
  const partFile& ref = parts.front();
  for (const partFile& p : parts) {
    const capturePartPlace& a = p.place;
    const capturePartPlace& b = ref.place;
    if (a.iCount != b.iCount || a.llRangeFirst != b.llRangeFirst || a.llRangeEnd != b.llRangeEnd ||
        a.iFps != b.iFps || a.iWidth != b.iWidth || a.iHeight != b.iHeight || a.eCodec != b.eCodec) {
      return p.name + " is not a part of the same capture as " + ref.name + ": it is " + Describe(a) + ", " +
             ref.name + " is " + Describe(b);
    }
  }
  // Stable, so of two parts with the same first frame the one given later is the one reported as
  // the repeat.
  std::stable_sort(parts.begin(), parts.end(),
                   [](const partFile& x, const partFile& y) { return x.place.llFirst < y.place.llFirst; });
  // The first frame that no part so far holds. With a range of 0-720 and parts 0-240 and 480-720,
  // it stands at 240 when the second part starts at 480, so frames 240-479 are reported as
  // missing, with part 2/3 as the first one lacking.
  int64_t covered = ref.place.llRangeFirst;
  const partFile* previous = nullptr;
  for (const partFile& p : parts) {
    const capturePartPlace& a = p.place;
    if (a.llFirst > covered) {
      return previous ? "no part was given for " + Frames(covered, a.llFirst) + " between " + previous->name +
                            " and " + p.name + " (part " + std::to_string(previous->place.iPart + 1) + "/" +
                            std::to_string(a.iCount) + " is missing)"
                      : "no part was given for " + Frames(covered, a.llFirst) + " before " + p.name +
                            " (part 1/" + std::to_string(a.iCount) + " is missing)";
    }
    // Cannot happen for the first part, since ParseCapturePartPlace refuses a record that starts
    // before its range; so previous is set here.
    if (a.llFirst < covered) {
      std::error_code ec;
      // Goes from the narrowest cause to the widest: the same file under two names, then a copy of
      // the same part, then parts whose frames merely overlap.
      if (previous && std::filesystem::equivalent(previous->path, p.path, ec)) return p.name + " is given twice";
      if (previous && previous->place.iPart == a.iPart) {
        return p.name + " is part " + std::to_string(a.iPart) + "/" + std::to_string(a.iCount) + " again, as " +
               previous->name + " is: each part must be given once";
      }
      return p.name + " (" + Frames(a.llFirst, a.llEnd) + ") overlaps " + previous->name;
    }
    covered = a.llEnd;
    previous = &p;
  }
  // Only a shortfall needs testing, because a record whose frames end past its range does not
  // parse.
  if (covered < ref.place.llRangeEnd) {
    return "no part was given for " + Frames(covered, ref.place.llRangeEnd) + " after " + previous->name + " (part " +
           std::to_string(previous->place.iPart + 1) + "/" + std::to_string(previous->place.iCount) +
           " is missing)";
  }
  return {};
}

}  // namespace

// Gives for example "part=2/3 frames=240-480 range=0-720 fps=60 size=1920x1080 codec=h264", both
// ends exclusive. Fields are parted by one space and no value holds one, which
// ParseCapturePartPlace relies on.
std::string FormatCapturePartPlace(const capturePartPlace& p) {
  return "part=" + std::to_string(p.iPart) + "/" + std::to_string(p.iCount) + " frames=" + std::to_string(p.llFirst) +
         "-" + std::to_string(p.llEnd) + " range=" + std::to_string(p.llRangeFirst) + "-" +
         std::to_string(p.llRangeEnd) + " fps=" + std::to_string(p.iFps) + " size=" + std::to_string(p.iWidth) + "x" +
         std::to_string(p.iHeight) + " codec=" + CaptureCodecName(p.eCodec);
}

// Takes the fields in any order but needs all six: each sets one bit of seen, and 1+2+4+8+16+32
// makes the 63 tested at the end.
std::optional<capturePartPlace> ParseCapturePartPlace(std::string_view text) {
  capturePartPlace p;
  int seen = 0;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    const std::string_view field = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    const size_t eq = field.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
    int64_t a = 0, b = 0;
    if (key == "part" && Pair(value, '/', a, b)) {
      // Capped before the narrowing to int: part=4294967297/3 would otherwise wrap to part 1 of 3,
      // but capped it stays far above the count and is refused.
      p.iPart = static_cast<int>(std::min<int64_t>(a, 1 << 30));
      p.iCount = static_cast<int>(std::min<int64_t>(b, 1 << 30));
      seen |= 1;
    } else if (key == "frames" && Pair(value, '-', p.llFirst, p.llEnd)) {
      seen |= 2;
    } else if (key == "range" && Pair(value, '-', p.llRangeFirst, p.llRangeEnd)) {
      seen |= 4;
    } else if (key == "fps" && Whole(value)) {
      p.iFps = static_cast<int>(std::min<int64_t>(*Whole(value), 1 << 30));
      seen |= 8;
    } else if (key == "size" && Pair(value, 'x', a, b)) {
      p.iWidth = static_cast<int>(std::min<int64_t>(a, 1 << 30));
      p.iHeight = static_cast<int>(std::min<int64_t>(b, 1 << 30));
      seen |= 16;
    } else if (key == "codec" && ParseCaptureCodec(value)) {
      p.eCodec = *ParseCaptureCodec(value);
      seen |= 32;
    } else {
      // Reached by an unknown key and also by a known one whose value did not parse, so a damaged
      // record is refused as a whole.
      return std::nullopt;
    }
  }
  // Later code builds on these bounds: iFps is a divisor, the part holds at least one frame, and
  // its frames lie inside the range.
  const bool bSound = seen == 63 && p.iPart >= 1 && p.iPart <= p.iCount && p.iFps > 0 && p.iWidth > 0 &&
                      p.iHeight > 0 && p.llRangeFirst <= p.llFirst && p.llFirst < p.llEnd &&
                      p.llEnd <= p.llRangeEnd;
  if (!bSound) return std::nullopt;
  return p;
}

// The order of the files is the order of playback. The two vectors run in step; 240 frames at 60
// fps give "duration 4.000000000".
bool WriteCaptureJoinList(const std::filesystem::path& list, const std::vector<std::filesystem::path>& files,
                          const std::vector<int64_t>& frames, int iFps) {
  FILE* f = std::fopen(list.c_str(), "w");
  if (!f) return false;
  for (size_t i = 0; i < files.size() && i < frames.size(); ++i) {
    // A quote in a name closes the quoted text, is escaped, and opens it again.
    std::string quoted;
    for (const char c : files[i].string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // Each part's exact length: the join would otherwise place every part after the
    // rounded length of its container, and the picture would drift from the sound.
    std::fprintf(f, "file 'file:%s'\nduration %.9f\n", quoted.c_str(), static_cast<double>(frames[i]) / iFps);
  }
  // Closing writes out what is still buffered, so a full disk can show up only here.
  return std::fclose(f) == 0;
}

std::vector<std::string> CaptureJoinArguments(const std::filesystem::path& ffmpeg, const std::filesystem::path& list,
                                              const std::filesystem::path& audio, double dStartSeconds,
                                              int64_t llFrames, int iFps, captureCodec eCodec,
                                              const std::filesystem::path& out) {
  char seconds[64];
  // The picture's whole length, given as -t at the end so that the soundtrack stops with it.
  std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(llFrames) / iFps);
  char offset[64];
  std::snprintf(offset, sizeof offset, "%.6f", dStartSeconds);
  // The list names its files by absolute path, which the concat demuxer refuses without "-safe 0".
  std::vector<std::string> args = {ffmpeg.string(), "-hide_banner", "-loglevel", "error", "-y", "-f", "concat",
                                   "-safe", "0", "-i", "file:" + list.string()};
  // Standing before the audio's own -i, -ss moves only the sound: a range that starts at frame 600
  // at 60 fps starts 10 seconds into it. An empty audio path makes a silent video.
  if (!audio.empty()) args.insert(args.end(), {"-ss", offset, "-i", "file:" + audio.string()});
  args.insert(args.end(), {"-map", "0:v:0"});
  if (!audio.empty()) args.insert(args.end(), {"-map", "1:a:0"});
  // The parts' records describe the parts, not the whole.
  args.insert(args.end(), {"-map_metadata", "-1", "-c:v", "copy"});
  // Parts need not be in the same container as the result, so HEVC parts from Matroska get this
  // tag only here.
  if (eCodec == captureCodec::Hevc && (CaptureContainerOf(out) == captureContainer::Mp4 ||
                                       CaptureContainerOf(out) == captureContainer::Mov)) {
    args.insert(args.end(), {"-tag:v", "hvc1"});
  }
  if (!audio.empty()) {
    const std::vector<std::string> a = CaptureAudioCodecArguments(eCodec, out);
    args.insert(args.end(), a.begin(), a.end());
  }
  const std::vector<std::string> c = CaptureContainerArguments(out, false);
  args.insert(args.end(), c.begin(), c.end());
  // ffmpeg applies options to the file named after them, so -t has to come after the inputs and
  // before the output's name.
  args.insert(args.end(), {"-t", seconds, "file:" + out.string()});
  return args;
}

int RunCaptureJoin(const captureOptions& o, const std::atomic<bool>& interrupted) {
  std::error_code ec;
  const std::filesystem::path out = std::filesystem::absolute(o.strOut, ec);
  // Only the extension can be judged yet. The codec is known once the parts' records are read, and
  // the container is checked against it after CheckFit.
  if (ec || !CaptureContainerOf(out)) {
    Fail(CheckCaptureContainer(out, o.eCodec));
    std::cerr << CaptureUsage();
    return kCaptureUsage;
  }
  const std::filesystem::path ffmpeg = FindOnPath("ffmpeg"), ffprobe = FindOnPath("ffprobe");
  if (ffmpeg.empty() || ffprobe.empty()) {
    Fail("--join needs ffmpeg and ffprobe, which are not on PATH; install them (Debian: apt-get install ffmpeg)");
    return kCaptureFailed;
  }

  std::vector<partFile> parts;
  for (const std::string& name : o.joinParts) {
    partFile part;
    part.name = name;
    // The soundtrack's folder becomes the current directory below.
    part.path = std::filesystem::absolute(name, ec);
    if (ec || !std::filesystem::is_regular_file(part.path, ec)) {
      Fail(name + " is not a file");
      return kCaptureFailed;
    }
    // ffmpeg runs with -y and would overwrite the part it is reading. An output that does not
    // exist yet is equivalent to no part, so it passes.
    if (std::filesystem::equivalent(part.path, out, ec)) {
      Fail("--out " + o.strOut + " is one of the parts; the joined video needs a name of its own");
      return kCaptureUsage;
    }
    std::string error;
    if (!ReadPart(ffprobe, part, error)) {
      Fail(error);
      return kCaptureFailed;
    }
    parts.push_back(part);
  }
  // Also puts the parts in order of their frames, which the list written below depends on.
  if (const std::string error = CheckFit(parts); !error.empty()) {
    Fail(error);
    return kCaptureFailed;
  }
  // Any part's record would do for the range, rate and codec, as CheckFit found them equal. This
  // refers into the vector, which must not grow from here on.
  const capturePartPlace& whole = parts.front().place;
  if (const std::string error = CheckCaptureContainer(out, whole.eCodec); !error.empty()) {
    Fail(error);
    std::cerr << CaptureUsage();
    return kCaptureUsage;
  }

  const std::filesystem::path archive = FindCaptureArchive();
  // Must outlive the run of ffmpeg: its destructor deletes the folder that holds both the
  // soundtrack and the list.
  captureWorkDir work;
  std::string error;
  if (archive.empty() || !work.Open(archive, error)) {
    Fail(archive.empty() ? "demo.dat, which holds the soundtrack, was not found" : error);
    return kCaptureFailed;
  }
  const std::filesystem::path audio = work.Root() / kSoundtrack;
  if (!std::filesystem::is_regular_file(audio, ec)) {
    Fail(std::string("the soundtrack is missing from the archive: ") + kSoundtrack);
    return kCaptureFailed;
  }
  std::vector<std::filesystem::path> files;
  std::vector<int64_t> frames;
  for (const partFile& p : parts) {
    files.push_back(p.path);
    frames.push_back(p.place.llEnd - p.place.llFirst);
  }
  const std::filesystem::path list = work.Root() / "parts.txt";
  if (!WriteCaptureJoinList(list, files, frames, whole.iFps)) {
    Fail("cannot write " + list.string());
    return kCaptureFailed;
  }
  // The parts cover the range without gap or overlap, so its length is the sum of their frames. A
  // range of 600-1320 at 60 fps gives 720 frames: 12 seconds, with the sound taken from second 10.
  const int64_t llFrames = whole.llRangeEnd - whole.llRangeFirst;
  const int code = RunCaptureProgram(CaptureJoinArguments(ffmpeg, list, audio,
                                                          static_cast<double>(whole.llRangeFirst) / whole.iFps,
                                                          llFrames, whole.iFps, whole.eCodec, out),
                                     interrupted);
  // An interrupt counts even if ffmpeg ended with 0. The output may be half written by then, so it
  // is removed; a removal that fails is ignored.
  if (interrupted || code != 0) {
    std::filesystem::remove(out, ec);
    Fail(interrupted ? "interrupted" : "ffmpeg could not join the parts (its messages are above)");
    return interrupted ? kCaptureInterrupted : kCaptureFailed;
  }
  return kCaptureOk;
}
