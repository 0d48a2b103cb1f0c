#include "platform/sysSettingsDialog.h"

#include <gtk/gtk.h>

#include "core/sysString.h"
#include "platform/sysGtk.h"
#include "platform/sysSdlVideo.h"

namespace {

constexpr const char* kUiPath = "/vortex/platform/settings.ui";
constexpr const char* kDialogId = "settings";

// Dialog responses of the two buttons; Escape and closing give GTK's own negative codes.
constexpr int kResponseDemo = 1;
constexpr int kResponseDont = 2;

void SetLabel(GtkBuilder* builder, const char* id, const std::wstring& text) {
  gtk_label_set_text(GTK_LABEL(gtk_builder_get_object(builder, id)), sysWideToUtf8(text).c_str());
}

std::string ModeText(const sysMode& mode) {
  return std::to_string(mode.uWidth) + " x " + std::to_string(mode.uHeight);
}

// The selection is stored only when the user changes it, so a list without a
// preselected entry keeps its "nothing selected" index until then.
void OnModeChanged(GtkComboBox* combo, gpointer data) {
  static_cast<sysDialogSettings*>(data)->iModeIndex = gtk_combo_box_get_active(combo);
}

void OnVsyncToggled(GtkToggleButton* check, gpointer data) {
  static_cast<sysDialogSettings*>(data)->bVsync = gtk_toggle_button_get_active(check) != FALSE;
}

void OnFullscreenToggled(GtkToggleButton* check, gpointer data) {
  static_cast<sysDialogSettings*>(data)->bFullscreen = gtk_toggle_button_get_active(check) != FALSE;
}

void OnDemoClicked(GtkButton*, gpointer dialog) { gtk_dialog_response(GTK_DIALOG(dialog), kResponseDemo); }

void OnDontClicked(GtkButton*, gpointer dialog) { gtk_dialog_response(GTK_DIALOG(dialog), kResponseDont); }

}  // namespace

sysSettingsDialog::~sysSettingsDialog() { Destroy(); }

bool sysSettingsDialog::Create(const sysDisplayEnum& displays, std::string* pError) {
  Destroy();
  if (!sysInitGtk(pError)) return false;
  m_pBuilder = gtk_builder_new_from_resource(kUiPath);
  m_pDialog = GTK_WIDGET(gtk_builder_get_object(m_pBuilder, kDialogId));

  SetLabel(m_pBuilder, sysDialogControl::kOutput, displays.OutputLine());
  SetLabel(m_pBuilder, sysDialogControl::kAdapter, displays.m_strAdapter);

  m_settings = sysDialogSettings{};
  m_settings.lstModes = displays.m_lstModes;
  m_settings.desktop = displays.m_desktop;
  GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(GetControl(sysDialogControl::kResolutions));
  for (const sysMode& mode : m_settings.lstModes) gtk_combo_box_text_append_text(combo, ModeText(mode).c_str());
  m_settings.iModeIndex = DefaultModeIndex(m_settings.lstModes, displays.m_desktop);
  const bool selectable = static_cast<size_t>(m_settings.iModeIndex) < m_settings.lstModes.size();
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), selectable ? m_settings.iModeIndex : -1);

  GtkToggleButton* vsync = GTK_TOGGLE_BUTTON(GetControl(sysDialogControl::kVsync));
  GtkToggleButton* fullscreen = GTK_TOGGLE_BUTTON(GetControl(sysDialogControl::kFullscreen));
  gtk_toggle_button_set_active(vsync, TRUE);
  gtk_toggle_button_set_active(fullscreen, TRUE);
  m_settings.bVsync = true;
  m_settings.bFullscreen = true;

  // Connected after the defaults are in place, so setting them is not a user change.
  g_signal_connect(combo, "changed", G_CALLBACK(OnModeChanged), &m_settings);
  g_signal_connect(vsync, "toggled", G_CALLBACK(OnVsyncToggled), &m_settings);
  g_signal_connect(fullscreen, "toggled", G_CALLBACK(OnFullscreenToggled), &m_settings);
  g_signal_connect(GetControl(sysDialogControl::kDemo), "clicked", G_CALLBACK(OnDemoClicked), m_pDialog);
  g_signal_connect(GetControl(sysDialogControl::kDont), "clicked", G_CALLBACK(OnDontClicked), m_pDialog);
  sysTakeFocusWhenMapped(m_pDialog);

  // Return goes to the focused control: on the combo box it would open the list, so
  // the start button holds the focus and is the default.
  GtkWidget* demo = GetControl(sysDialogControl::kDemo);
  gtk_widget_grab_default(demo);
  gtk_window_set_focus(GTK_WINDOW(m_pDialog), demo);
  return true;
}

sysDialogSettings sysSettingsDialog::Run() {
  if (!m_pDialog) return m_settings;
  gtk_widget_show_all(m_pDialog);
  const int response = sysRunGtkDialog(GTK_DIALOG(m_pDialog));
  // Escape (and a quit signal) answers GTK_RESPONSE_DELETE_EVENT; it and every other way
  // out but "Demo!" is "Don't...".
  m_settings.bAccepted = response == kResponseDemo;
  Destroy();
  return m_settings;
}

GtkWidget* sysSettingsDialog::GetControl(const char* id) const {
  if (!m_pBuilder) return nullptr;
  GObject* object = gtk_builder_get_object(m_pBuilder, id);
  return object && GTK_IS_WIDGET(object) ? GTK_WIDGET(object) : nullptr;
}

void sysSettingsDialog::Destroy() {
  if (m_pDialog) {
    gtk_widget_destroy(m_pDialog);
    m_pDialog = nullptr;
  }
  if (m_pBuilder) {
    g_object_unref(m_pBuilder);
    m_pBuilder = nullptr;
    sysDrainGtkEvents();
  }
}

sysDialogOutcome RunSettingsDialog(const std::wstring& strAdapter, sysDialogSettings* pSettings,
                                   std::string* pError) {
  *pSettings = sysDialogSettings{};
  // SDL stays connected until GTK is: an X server left without clients for a moment
  // resets and refuses the next connection.
  const bool holdingVideo = AcquireSdlVideo(nullptr);
  sysDisplayEnum displays;
  displays.Enumerate(strAdapter, nullptr);
  sysSettingsDialog dialog;
  const bool created = dialog.Create(displays, pError);
  // The dialog runs alone; SDL comes back once it is gone.
  if (holdingVideo) ReleaseSdlVideo();
  if (!created) return sysDialogOutcome::NoDisplay;
  *pSettings = dialog.Run();
  return pSettings->bAccepted ? sysDialogOutcome::Accepted : sysDialogOutcome::Cancelled;
}
