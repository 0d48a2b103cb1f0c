#pragma once
// The start dialog: adapter and monitor names, the resolutions of display 0, v-sync and
// full screen, "Demo!" to start and "Don't..." to quit. Built with GTK 3 from a UI
// definition compiled into the program.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sysDisplay.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkBuilder GtkBuilder;

// What the dialog leaves for the application.
struct sysDialogSettings {
  bool bAccepted = false;    // "Demo!" was pressed
  bool bFullscreen = false;  // the check boxes as left
  bool bVsync = false;
  int32_t iModeIndex = 0;       // index into lstModes; lstModes.size() when nothing is selected
  std::vector<sysMode> lstModes;  // the resolutions offered, in list order
  sysMode desktop;                // the desktop's size; 0 x 0 when unknown

  // The chosen size. With nothing selected (the desktop size is not among the modes, or
  // there are none) it is the desktop's own: a window of 0 x 0 could only end in an
  // error.
  sysMode ChosenMode() const { return ModeAt(lstModes, iModeIndex, desktop); }
};

// Builder ids of the controls: the dialog's numeric control ids.
namespace sysDialogControl {
constexpr const char* kTitle = "1005";
constexpr const char* kCredits = "1009";
constexpr const char* kSeparator = "1006";
constexpr const char* kOutput = "1008";
constexpr const char* kAdapter = "1007";
constexpr const char* kResolutionLabel = "1004";
constexpr const char* kResolutions = "1001";
constexpr const char* kVsync = "1002";
constexpr const char* kFullscreen = "1003";
constexpr const char* kDont = "2";
constexpr const char* kDemo = "1";
}  // namespace sysDialogControl

// One modal showing of the dialog.
class sysSettingsDialog {
public:
  sysSettingsDialog() = default;
  ~sysSettingsDialog();
  sysSettingsDialog(const sysSettingsDialog&) = delete;
  sysSettingsDialog& operator=(const sysSettingsDialog&) = delete;

  // Builds the dialog (not yet shown) from an enumeration: the output and adapter lines,
  // one "W x H" entry per mode, the desktop size preselected (else nothing), both check
  // boxes on, the focus on "Demo!". False with the reason in *pError (may be null) when
  // GTK cannot open a display.
  bool Create(const sysDisplayEnum& displays, std::string* pError);

  // Shows the dialog, which takes the keyboard focus once it is on screen, until "Demo!",
  // "Don't..." or Escape ends it, then destroys it and lets GTK finish its pending work,
  // so SDL may take over the display. Returns the settings; bAccepted only for "Demo!".
  sysDialogSettings Run();

  // A control by builder id (sysDialogControl), or the dialog window; null before
  // Create and after Run.
  GtkWidget* GetControl(const char* id) const;
  GtkWidget* GetWindow() const { return m_pDialog; }

  // The settings as the controls have set them so far.
  const sysDialogSettings& Settings() const { return m_settings; }

private:
  void Destroy();

  GtkBuilder* m_pBuilder = nullptr;
  GtkWidget* m_pDialog = nullptr;
  sysDialogSettings m_settings;
};

enum class sysDialogOutcome { Accepted, Cancelled, NoDisplay };

// The whole start dialog for the application: reads display 0 (its failure leaves the
// lists empty, the dialog still opens), shows the dialog with the adapter description
// given by the gpu layer, and fills *pSettings. NoDisplay, with the reason in *pError,
// when no dialog can be shown; *pSettings is then not accepted.
sysDialogOutcome RunSettingsDialog(const std::wstring& strAdapter, sysDialogSettings* pSettings,
                                   std::string* pError);
