#pragma once
// The video codecs of vortex-capture, the containers that hold them (chosen from the file
// name) and the ffmpeg arguments of each: the encoder with its pixel format and quality,
// the soundtrack's codec that suits the container, the container's own flags.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class captureCodec { H264, Hevc, Av1, Vp9, Ffv1, Prores };

enum class captureContainer { Mp4, Mkv, Mov, Webm };

// The codec's name on the command line and in part records ("h264", …, "prores").
const char* CaptureCodecName(captureCodec eCodec);
std::optional<captureCodec> ParseCaptureCodec(std::string_view name);

// The names accepted by --codec, for messages: "h264, hevc, av1, vp9, ffv1 or prores".
std::string CaptureCodecNames();

// The --crf values the codec takes (lowest is best), or none for a codec without one.
struct captureCrfRange {
  int iLo = 0, iHi = 0, iDefault = 0;
};
std::optional<captureCrfRange> CaptureCrfRange(captureCodec eCodec);

// Whether the codec needs an even width and height (its chroma is 4:2:0).
bool CaptureCodecNeedsEvenSize(captureCodec eCodec);

// The container a video file's extension names (.mp4, .mkv, .mov, .webm; any case), or
// none.
std::optional<captureContainer> CaptureContainerOf(const std::filesystem::path& out);

// Empty when `out` can hold the codec; otherwise why not, naming the file.
std::string CheckCaptureContainer(const std::filesystem::path& out, captureCodec eCodec);

// Encoder arguments for raw RGBA frames: codec, quality (iCrf < 0: the codec's default),
// pixel format, container tags.
std::vector<std::string> CaptureVideoCodecArguments(captureCodec eCodec, int iCrf, const std::filesystem::path& out);

// The soundtrack's encoder for this codec in this file: AAC in MP4 and MOV and beside
// H.264/HEVC in Matroska, Opus in WebM and beside AV1/VP9, 16-bit PCM beside the editing
// codecs (FFV1, ProRes).
std::vector<std::string> CaptureAudioCodecArguments(captureCodec eCodec, const std::filesystem::path& out);

// Container flags: the index at the front of MP4 and MOV, and with bTags the metadata tags
// of our own kept (MP4 and MOV drop unknown keys otherwise).
std::vector<std::string> CaptureContainerArguments(const std::filesystem::path& out, bool bTags);
