#pragma once
// What the capture tests read back from vortex-capture's output: PNG frames, folder
// listings and ffprobe's view of a video.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/rgbPicture.h"
#include "tools/toolJson.h"

namespace tooltest {

// One rasterizer thread: several times faster for pictures this small.
inline const std::string kOneThread = "LP_NUM_THREADS=0";

using Picture = testsupport::RgbPicture;

// The PNG as RGB; an empty picture when it cannot be read.
inline Picture LoadPng(const std::filesystem::path& path) { return testsupport::LoadRgbPng(path); }

// The names in a folder, in no particular order.
std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder);

// Whether the programs are on PATH.
bool HaveCommands(const std::string& names);

// ffprobe's JSON for the file: its streams with every frame decoded and counted
// (nb_read_frames) and the container's tags; null when ffprobe fails.
toolJson ProbeVideo(const std::filesystem::path& file);

// The presentation times (seconds) of the file's video packets, ascending.
std::vector<double> VideoPacketTimes(const std::filesystem::path& file);

}  // namespace tooltest
