#pragma once
// Display enumeration for the settings dialog: display 0 of SDL (its name, its modes,
// the desktop mode) and the dialog's view of it, the sorted list of distinct sizes.
#include <cstdint>
#include <string>
#include <vector>

// A display mode as the dialog lists it: width and height in pixels.
struct sysMode {
  uint32_t uWidth = 0;
  uint32_t uHeight = 0;
  friend bool operator==(const sysMode&, const sysMode&) = default;
};

// One mode as the display reports it; refresh in Hz, 0 when unknown.
struct sysDisplayModeInfo {
  int iWidth = 0;
  int iHeight = 0;
  int iRefresh = 0;
};

// The facts of one display.
struct sysDisplayInfo {
  std::wstring strName;
  std::vector<sysDisplayModeInfo> modes;  // in the order the display lists them
  sysDisplayModeInfo desktop;
};

// Reads display 0. False with the reason in *pError (may be null) when there is no
// display; *pInfo is then left empty.
bool QueryPrimaryDisplay(sysDisplayInfo* pInfo, std::string* pError);

// The distinct sizes of a mode list, ascending by width, then by height.
std::vector<sysMode> SortUniqueModes(std::vector<sysMode> modes);

// The dialog's default choice: the index of the first mode equal to the desktop size,
// or the number of modes when none is (which selects nothing).
int32_t DefaultModeIndex(const std::vector<sysMode>& modes, sysMode desktop);

// The mode at an index, or `fallback` when the index is not below the number of modes
// (compared unsigned, so a negative index gives the fallback too).
sysMode ModeAt(const std::vector<sysMode>& modes, int32_t index, sysMode fallback);

// What the settings dialog shows: the adapter and output texts and the resolution list.
// Lives only while the dialog is being set up.
class sysDisplayEnum {
public:
  // Takes the adapter description (from the gpu layer) and reads display 0. False when
  // the display cannot be read; the adapter text is kept, everything else stays empty.
  bool Enumerate(const std::wstring& strAdapter, std::string* pError);

  // The same from facts already at hand.
  void Assign(const std::wstring& strAdapter, const sysDisplayInfo& display);

  // The output line of the dialog: output text, " @", refresh text, "Hz".
  std::wstring OutputLine() const;

  std::vector<sysMode> m_lstModes;  // distinct sizes, sorted
  std::wstring m_strAdapter;
  std::wstring m_strOutput;
  std::wstring m_strRefresh;  // "60" once there is a mode, empty otherwise
  sysMode m_desktop;          // size of the primary screen; 0 x 0 when unknown
};
