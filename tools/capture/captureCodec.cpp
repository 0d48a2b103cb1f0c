/*
 * Answers what a codec may do and turns a codec, a quality and an output path into lists of ffmpeg
 * arguments. One constant table holds the per-codec facts, and the small public queries read it
 * through Info; the container comes from the extension of the path. CheckCaptureContainer decides
 * whether codec and file go together, and the argument builders do not repeat that test, so it
 * belongs before them. No state is kept and no program is started here.
 */
#include "tools/capture/captureCodec.h"

#include <cctype>

namespace {

// One row per codec. An empty crf marks a codec without a quality scale, which CaptureCrfRange
// passes on as it is.
struct codecInfo {
  captureCodec eCodec;
  const char* name;
  std::optional<captureCrfRange> crf;
  bool bEvenSize;
};

// Defaults: visually lossless for uploads (x264's 18 and its equivalents in the others).
constexpr codecInfo kCodecs[] = {
    {captureCodec::H264, "h264", captureCrfRange{0, 51, 18}, true},
    {captureCodec::Hevc, "hevc", captureCrfRange{0, 51, 20}, true},
    {captureCodec::Av1, "av1", captureCrfRange{0, 63, 28}, true},
    {captureCodec::Vp9, "vp9", captureCrfRange{0, 63, 24}, true},
    {captureCodec::Ffv1, "ffv1", std::nullopt, false},
    {captureCodec::Prores, "prores", std::nullopt, false},
};

// Falls back to the first row, so the reference is valid for any value. A codec added to the enum
// therefore needs a row too, or it goes by h264's name, range and size rule.
const codecInfo& Info(captureCodec eCodec) {
  for (const codecInfo& c : kCodecs) {
    if (c.eCodec == eCodec) return c;
  }
  return kCodecs[0];
}

const char* ContainerName(captureContainer eContainer) {
  switch (eContainer) {
    case captureContainer::Mp4: return "MP4";
    case captureContainer::Mkv: return "Matroska";
    case captureContainer::Mov: return "QuickTime";
    case captureContainer::Webm: return "WebM";
  }
  return "";
}

// What each container holds by its own definition (and what players expect of it), not
// all that ffmpeg would write into it.
bool Holds(captureContainer eContainer, captureCodec eCodec) {
  switch (eContainer) {
    case captureContainer::Mkv: return true;
    case captureContainer::Mp4:
      return eCodec == captureCodec::H264 || eCodec == captureCodec::Hevc || eCodec == captureCodec::Av1 ||
             eCodec == captureCodec::Vp9;
    case captureContainer::Mov:
      return eCodec == captureCodec::H264 || eCodec == captureCodec::Hevc || eCodec == captureCodec::Prores;
    case captureContainer::Webm: return eCodec == captureCodec::Av1 || eCodec == captureCodec::Vp9;
  }
  return false;
}

// An unknown extension gives an empty optional, which equals neither value, so the answer is then
// false.
bool IsQuickTimeFamily(const std::filesystem::path& out) {
  const std::optional<captureContainer> c = CaptureContainerOf(out);
  return c == captureContainer::Mp4 || c == captureContainer::Mov;
}

}  // namespace

const char* CaptureCodecName(captureCodec eCodec) { return Info(eCodec).name; }

// The match is exact and case counts: "h264" is found, "H264" is not.
std::optional<captureCodec> ParseCaptureCodec(std::string_view name) {
  for (const codecInfo& c : kCodecs) {
    if (name == c.name) return c.eCodec;
  }
  return std::nullopt;
}

// Written out by hand, so it has to change together with the names in kCodecs.
std::string CaptureCodecNames() { return "h264, hevc, av1, vp9, ffv1 or prores"; }

std::optional<captureCrfRange> CaptureCrfRange(captureCodec eCodec) { return Info(eCodec).crf; }

bool CaptureCodecNeedsEvenSize(captureCodec eCodec) { return Info(eCodec).bEvenSize; }

// Only the last extension counts: "a.mp4.mkv" is Matroska. A file named just ".mp4" has no
// extension in std::filesystem's terms and gives none.
std::optional<captureContainer> CaptureContainerOf(const std::filesystem::path& out) {
  std::string ext = out.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".mp4") return captureContainer::Mp4;
  if (ext == ".mkv") return captureContainer::Mkv;
  if (ext == ".mov") return captureContainer::Mov;
  if (ext == ".webm") return captureContainer::Webm;
  return std::nullopt;
}

std::string CheckCaptureContainer(const std::filesystem::path& out, captureCodec eCodec) {
  const std::optional<captureContainer> container = CaptureContainerOf(out);
  if (!container) {
    return "the video's format comes from the name of --out, which must end in .mp4, .mkv, .mov or .webm: " +
           out.filename().string();
  }
  if (Holds(*container, eCodec)) return {};
  std::string fits;
  // Builds the list of containers that would do. Prores into x.mp4 collects ".mkv, .mov"; the list
  // cannot stay empty for a codec, because Matroska holds them all.
  for (const captureContainer c :
       {captureContainer::Mp4, captureContainer::Mkv, captureContainer::Mov, captureContainer::Webm}) {
    if (!Holds(c, eCodec)) continue;
    // Indexed by the enum's value, so the order must be that of captureContainer.
    static const char* const kExt[] = {".mp4", ".mkv", ".mov", ".webm"};
    fits += (fits.empty() ? "" : ", ") + std::string(kExt[static_cast<int>(c)]);
  }
  return std::string(ContainerName(*container)) + " cannot hold " + CaptureCodecName(eCodec) + " video (" +
         out.filename().string() + "); " + CaptureCodecName(eCodec) + " goes into " + fits;
}

std::vector<std::string> CaptureVideoCodecArguments(captureCodec eCodec, int iCrf, const std::filesystem::path& out) {
  const std::optional<captureCrfRange> range = CaptureCrfRange(eCodec);
  // For Hevc, -1 gives "20" and 30 gives "30". A codec without a range gets "0", which its
  // arguments below do not use.
  const std::string crf = std::to_string(range && iCrf >= 0 ? iCrf : range ? range->iDefault : 0);
  switch (eCodec) {
    case captureCodec::H264:
      return {"-c:v", "libx264", "-preset", "medium", "-crf", crf, "-pix_fmt", "yuv420p"};
    case captureCodec::Hevc: {
      std::vector<std::string> args = {"-c:v", "libx265", "-preset", "medium", "-crf", crf, "-pix_fmt", "yuv420p",
                                       "-x265-params", "log-level=error"};
      // The tag Apple's players look for; ffmpeg's default one they refuse.
      if (IsQuickTimeFamily(out)) args.insert(args.end(), {"-tag:v", "hvc1"});
      return args;
    }
    case captureCodec::Av1:
      // libaom rather than SVT-AV1: SVT refuses pictures under 64 pixels high. Speed 6
      // with row threads keeps it well ahead of the renderer.
      return {"-c:v", "libaom-av1", "-crf", crf, "-b:v", "0", "-cpu-used", "6", "-row-mt", "1", "-pix_fmt", "yuv420p"};
    // The zero bit rate makes -crf a constant quality; with a real one it would only cap the
    // quality of a rate-limited encode.
    case captureCodec::Vp9:
      return {"-c:v", "libvpx-vp9", "-crf", crf, "-b:v", "0", "-row-mt", "1", "-deadline", "good", "-cpu-used", "2",
              "-pix_fmt", "yuv420p"};
    case captureCodec::Ffv1:
      // RGB as rendered: lossless to the bit, every frame a key frame for cutting.
      return {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slicecrc", "1", "-pix_fmt", "bgr0"};
    // Full chroma resolution, in keeping with the table, where this codec has no need of an even
    // size.
    case captureCodec::Prores:
      return {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuv444p10le", "-vendor", "apl0"};
  }
  return {};
}

std::vector<std::string> CaptureAudioCodecArguments(captureCodec eCodec, const std::filesystem::path& out) {
  const std::optional<captureContainer> container = CaptureContainerOf(out);
  // Tested before the container, so FFV1 in Matroska gets PCM and does not reach the Matroska rule
  // below.
  if (eCodec == captureCodec::Ffv1 || eCodec == captureCodec::Prores) return {"-c:a", "pcm_s16le"};
  if (container == captureContainer::Webm ||
      (container == captureContainer::Mkv && (eCodec == captureCodec::Av1 || eCodec == captureCodec::Vp9))) {
    return {"-c:a", "libopus", "-b:a", "160k"};
  }
  return {"-c:a", "aac", "-b:a", "192k"};
}

// Empty for Matroska and WebM, so a caller can append the result without asking which container it
// has.
std::vector<std::string> CaptureContainerArguments(const std::filesystem::path& out, bool bTags) {
  if (!IsQuickTimeFamily(out)) return {};
  return {"-movflags", bTags ? "+faststart+use_metadata_tags" : "+faststart"};
}
