#pragma once
// The progress bar on stderr: frames done, frames per second, time left; redrawn in place
// on a terminal, a line per tenth of the run otherwise. A capture that is one part of a
// --jobs capture reports plain "progress <frames>" lines instead, which its parent sums
// into its own bar.
#include <cstdint>
#include <optional>
#include <string_view>

class captureProgress {
public:
  // bPart: report lines for a parent instead of drawing a bar.
  captureProgress(int64_t llTotal, bool bPart);

  void Update(int64_t llDone, bool bLast = false);

  // A part's report line could not be written: nobody reads them any more (the parent has
  // gone).
  bool Lost() const { return m_bLost; }

  // The frame count of a part's report line, or none for any other line.
  static std::optional<int64_t> ParsePartLine(std::string_view line);

private:
  int64_t m_llTotal;
  double m_dStart;
  double m_dShown = -1.0e9;
  int64_t m_llTenth = -1;
  bool m_bTerminal = false;
  bool m_bPart = false;
  bool m_bLost = false;
};
