/*
 * Throttles and prints the progress of a capture on stderr, and reads such reports back. Update
 * takes the running frame count and, depending on the mode picked in the constructor, prints a
 * bare count for a parent process or a bar with rate and remaining time. ParsePartLine is the
 * reading side of the bare count and shares kPartPrefix with it, so the two must change together.
 */
#include "tools/capture/captureProgress.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "tools/capture/captureBench.h"

namespace {

constexpr std::string_view kPartPrefix = "progress ";

}  // namespace

// A total of at least 1 keeps the divisions in Update valid for an empty run.
captureProgress::captureProgress(int64_t llTotal, bool bPart)
    : m_llTotal(std::max<int64_t>(llTotal, 1)), m_dStart(CaptureWallMs()), m_bPart(bPart) {
  m_bTerminal = ::isatty(STDERR_FILENO) != 0;
}

void captureProgress::Update(int64_t llDone, bool bLast) {
  const double now = CaptureWallMs();
  if (m_bPart) {
    // Often enough for a smooth bar, seldom enough to cost nothing.
    if (!bLast && now - m_dShown < 100.0) return;
    m_dShown = now;
    std::cerr << kPartPrefix << llDone << "\n" << std::flush;
    m_bLost = m_bLost || !std::cerr;
    return;
  }
  // With 240 frames the tenth changes every 24; m_llTenth starts at -1, so the first call prints
  // too.
  const int64_t tenth = llDone * 10 / m_llTotal;
  if (!bLast) {
    if (m_bTerminal && now - m_dShown < 250.0) return;
    if (!m_bTerminal && tenth == m_llTenth) return;
  }
  m_dShown = now;
  m_llTenth = tenth;
  const double seconds = (now - m_dStart) / 1000.0;
  const double fps = seconds > 0.0 ? static_cast<double>(llDone) / seconds : 0.0;
  const double left = fps > 0.0 ? static_cast<double>(m_llTotal - llDone) / fps : 0.0;
  constexpr int kBar = 30;
  // 120 of 240 frames gives 15: the precision cuts the # text to 15 characters and the padded
  // empty string fills the other 15.
  const int filled = static_cast<int>(std::clamp<int64_t>(llDone * kBar / m_llTotal, 0, kBar));
  char line[160];
  std::snprintf(line, sizeof line, "[%.*s%*s] %lld/%lld frames  %.1f fps  %d:%02d left", filled,
                "##############################", kBar - filled, "", static_cast<long long>(llDone),
                static_cast<long long>(m_llTotal), fps, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
  std::cerr << (m_bTerminal ? "\r" : "") << line << (m_bTerminal && !bLast ? "" : "\n") << std::flush;
}

std::optional<int64_t> captureProgress::ParsePartLine(std::string_view line) {
  if (!line.starts_with(kPartPrefix)) return std::nullopt;
  line.remove_prefix(kPartPrefix.size());
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  // The number must reach the end of the line, so "progress 12 x" is no report.
  if (ec != std::errc() || ptr != line.data() + line.size() || value < 0) return std::nullopt;
  return value;
}
