/*
 * Reads back what a capture left behind, through directory listings, the shell and ffprobe's
 * output. Failures mostly come back as values to test: HaveCommands gives false and ProbeVideo
 * null, while VideoPacketTimes gives only the times it could read, so callers check their number
 * first.
 */
#include "capture_files.h"

#include <algorithm>
#include <cstdlib>

#include "tool_process.h"

namespace tooltest {

std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> entries;
  // Only the last path component is kept, so listings of two folders can be compared directly.
  for (const auto& e : std::filesystem::directory_iterator(folder)) entries.push_back(e.path().filename());
  return entries;
}

bool HaveCommands(const std::string& names) {
  std::string script;
  for (size_t begin = 0; begin < names.size();) {
    size_t end = names.find(' ', begin);
    if (end == std::string::npos) end = names.size();
    // Skips the empty pieces that repeated spaces leave. The && makes one absent program fail the
    // whole script.
    if (end > begin) script += (script.empty() ? "" : " && ") + ("command -v " + names.substr(begin, end - begin));
    begin = end + 1;
  }
  return std::system((script + " >/dev/null").c_str()) == 0;
}

toolJson ProbeVideo(const std::filesystem::path& file) {
  const ToolResult r = RunTool("/usr/bin/ffprobe",
                               {"-v", "error", "-count_frames", "-show_entries",
                                "stream=codec_type,codec_name,width,height,pix_fmt,nb_read_frames,duration:format_tags",
                                "-of", "json", file.string()},
                               file.parent_path());
  if (r.status != 0) return nullptr;
  // With exceptions off, malformed output gives a discarded value, for which is_object() is false.
  return toolJson::parse(r.out, nullptr, false);
}

std::vector<double> VideoPacketTimes(const std::filesystem::path& file) {
  const ToolResult r = RunTool("/usr/bin/ffprobe",
                               {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time", "-of",
                                "csv=p=0", file.string()},
                               file.parent_path());
  std::vector<double> pts;
  for (size_t begin = 0; begin < r.out.size();) {
    size_t end = r.out.find('\n', begin);
    // The last line may lack a newline; it then ends with the text.
    if (end == std::string::npos) end = r.out.size();
    if (end > begin) pts.push_back(std::atof(r.out.substr(begin, end - begin).c_str()));
    begin = end + 1;
  }
  // Packets are stored in decoding order, which differs from presentation order when the codec
  // uses B-frames.
  std::sort(pts.begin(), pts.end());
  return pts;
}

}  // namespace tooltest
