/*
 * Drives the settings dialog as a user would: made-up display facts go into Create, and the
 * widgets are read or clicked through GetControl. Run blocks until the dialog is answered, so
 * RunWithKey first arms one timer that presses a key and another that ends a dialog left open.
 * Choices made before Run show up in Settings(), and the final ones in the value Run returns. The
 * last test uses the real display through RunSettingsDialog and then opens an SDL window in the
 * same process.
 */
#include "platform/sysSettingsDialog.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sysMessage.h"
#include "platform/sysWindow.h"
#include "platformTestUtil.h"
#include "tests/support/gtkKeyPress.h"

namespace {

namespace id = sysDialogControl;

// Builds the dialog's input without asking a real display. The desktop mode need not be among the
// modes, and both may be empty or zero, which the fallback cases use.
sysDisplayEnum Displays(std::vector<sysDisplayModeInfo> modes, sysDisplayModeInfo desktop) {
  sysDisplayInfo info;
  info.strName = L"Test Monitor";
  info.modes = std::move(modes);
  info.desktop = desktop;
  sysDisplayEnum displays;
  displays.Assign(L"llvmpipe (LLVM 15.0.6, 256 bits)", info);
  return displays;
}

// 1920 x 1080 twice (60 and 59 Hz) and 1280 x 720, on a 1920 x 1080 desktop.
sysDisplayEnum MonitorWithDuplicates() {
  // The tests expect the two equal sizes to merge and the smaller size to come first: 1280 x 720
  // at index 0 and 1920 x 1080 at index 1, the reverse of the order given here.
  return Displays({{1920, 1080, 60}, {1920, 1080, 59}, {1280, 720, 60}}, {1920, 1080, 60});
}

// Check boxes are buttons too in GTK, so v-sync and fullscreen are read by the second branch.
// Another kind of widget records a failure and yields an empty text, and the test goes on.
std::string LabelText(const sysSettingsDialog& dialog, const char* control) {
  GtkWidget* widget = dialog.GetControl(control);
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_BUTTON(widget)) return gtk_button_get_label(GTK_BUTTON(widget));
  ADD_FAILURE() << "no label or button with id " << control;
  return {};
}

// Returns the rows in the order the list shows them. An empty model gives no first iterator, so
// the result is empty.
std::vector<std::string> ComboEntries(const sysSettingsDialog& dialog) {
  std::vector<std::string> entries;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(dialog.GetControl(id::kResolutions)));
  GtkTreeIter iter;
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = nullptr;
    // The value read from column 0 is a copy owned by the caller, and -1 ends the argument list.
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    entries.emplace_back(text ? text : "");
    g_free(text);
  }
  return entries;
}

// Presses a key in the dialog once it is on screen; a watchdog ends a dialog that the
// key did not close so a failure cannot hang.
struct KeyPress {
  GtkWidget* pWindow;
  guint uKey;
  bool bSent = false;
  bool bWatchdogFired = false;
  // Source ids of the two timers. Each callback sets its own id to 0 when it removes itself, so a
  // nonzero id means the timer is still armed.
  guint uSender = 0;
  guint uWatchdog = 0;
};

gboolean SendKeyWhenMapped(gpointer data) {
  auto* press = static_cast<KeyPress*>(data);
  if (!gtk_widget_get_mapped(press->pWindow)) return G_SOURCE_CONTINUE;
  press->bSent = testsupport::PressGtkKey(press->pWindow, press->uKey);
  press->uSender = 0;
  return G_SOURCE_REMOVE;
}

gboolean Watchdog(gpointer data) {
  auto* press = static_cast<KeyPress*>(data);
  press->bWatchdogFired = true;
  press->uWatchdog = 0;
  // Any response ends the dialog's loop. GTK_RESPONSE_NONE is no button's answer, and
  // bWatchdogFired turns the case into a test failure.
  gtk_dialog_response(GTK_DIALOG(press->pWindow), GTK_RESPONSE_NONE);
  return G_SOURCE_REMOVE;
}

// Runs the dialog to its end with a single key press. The window pointer is taken before Run,
// which destroys the window.
sysDialogSettings RunWithKey(sysSettingsDialog& dialog, guint key) {
  KeyPress press{dialog.GetWindow(), key};
  press.uSender = g_timeout_add(10, SendKeyWhenMapped, &press);
  press.uWatchdog = g_timeout_add(5000, Watchdog, &press);
  sysDialogSettings settings = dialog.Run();
  // Both timers point at press on this stack frame, so neither may survive the return. Normally
  // the sender is already gone and only the watchdog, due after 5000 ms, is removed here.
  if (press.uSender) g_source_remove(press.uSender);
  if (press.uWatchdog) g_source_remove(press.uWatchdog);
  EXPECT_TRUE(press.bSent);
  EXPECT_FALSE(press.bWatchdogFired) << "the key did not end the dialog";
  return settings;
}

class sysSettingsDialogTest : public ::testing::Test {
protected:
  void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

}  // namespace

TEST_F(sysSettingsDialogTest, ControlsShowTheirTextsAndDefaults) {
  sysSettingsDialog dialog;
  std::string error;
  ASSERT_TRUE(dialog.Create(MonitorWithDuplicates(), &error)) << error;

  EXPECT_EQ(LabelText(dialog, id::kTitle), "vexal");
  EXPECT_FALSE(LabelText(dialog, id::kCredits).empty());
  EXPECT_EQ(LabelText(dialog, id::kSeparator), std::string(28, '_'));
  EXPECT_EQ(LabelText(dialog, id::kOutput), "Test Monitor @60Hz");
  EXPECT_EQ(LabelText(dialog, id::kAdapter), "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(LabelText(dialog, id::kResolutionLabel), "resolution:");
  EXPECT_EQ(LabelText(dialog, id::kVsync), "v-sync");
  EXPECT_EQ(LabelText(dialog, id::kFullscreen), "fullscreen");
  EXPECT_EQ(LabelText(dialog, id::kDont), "Don't...");
  EXPECT_EQ(LabelText(dialog, id::kDemo), "Demo!");

  EXPECT_EQ(ComboEntries(dialog), (std::vector<std::string>{"1280 x 720", "1920 x 1080"}));
  // Entry 1 is 1920 x 1080, the desktop's size, which is preselected.
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(dialog.GetControl(id::kResolutions))), 1);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog.GetControl(id::kVsync))));
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog.GetControl(id::kFullscreen))));
  // Return must reach "Demo!", not open the list.
  EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(dialog.GetWindow())), dialog.GetControl(id::kDemo));
  EXPECT_EQ(gtk_window_get_default_widget(GTK_WINDOW(dialog.GetWindow())), dialog.GetControl(id::kDemo));

  const sysDialogSettings& settings = dialog.Settings();
  EXPECT_EQ(settings.iModeIndex, 1);
  EXPECT_TRUE(settings.bVsync);
  EXPECT_TRUE(settings.bFullscreen);
  // Filling in the defaults is not an acceptance; only the answer to the dialog can set this flag.
  EXPECT_FALSE(settings.bAccepted);
}

TEST_F(sysSettingsDialogTest, ReturnStartsWithThePreselectedMode) {
  sysSettingsDialog dialog;
  ASSERT_TRUE(dialog.Create(MonitorWithDuplicates(), nullptr));
  const sysDialogSettings settings = RunWithKey(dialog, GDK_KEY_Return);
  EXPECT_TRUE(settings.bAccepted);
  EXPECT_EQ(settings.ChosenMode(), (sysMode{1920, 1080}));
  EXPECT_TRUE(settings.bVsync);
  EXPECT_TRUE(settings.bFullscreen);
  EXPECT_EQ(dialog.GetWindow(), nullptr);  // destroyed by Run
}

TEST_F(sysSettingsDialogTest, EscapeAndDontBothCancel) {
  {
    sysSettingsDialog dialog;
    ASSERT_TRUE(dialog.Create(MonitorWithDuplicates(), nullptr));
    EXPECT_FALSE(RunWithKey(dialog, GDK_KEY_Escape).bAccepted);
  }
  {
    sysSettingsDialog dialog;
    ASSERT_TRUE(dialog.Create(MonitorWithDuplicates(), nullptr));
    // With the focus on "Don't..." Return activates that button instead of the default "Demo!", so
    // the same key that starts the demo elsewhere cancels here.
    gtk_widget_grab_focus(dialog.GetControl(id::kDont));
    EXPECT_FALSE(RunWithKey(dialog, GDK_KEY_Return).bAccepted);
  }
}

TEST_F(sysSettingsDialogTest, UserChangesReachTheSettings) {
  sysSettingsDialog dialog;
  ASSERT_TRUE(dialog.Create(MonitorWithDuplicates(), nullptr));
  GtkToggleButton* vsync = GTK_TOGGLE_BUTTON(dialog.GetControl(id::kVsync));
  GtkToggleButton* fullscreen = GTK_TOGGLE_BUTTON(dialog.GetControl(id::kFullscreen));
  gtk_button_clicked(GTK_BUTTON(fullscreen));
  // The settings follow each click at once, before Run is called.
  EXPECT_FALSE(dialog.Settings().bFullscreen);
  gtk_button_clicked(GTK_BUTTON(fullscreen));  // off and on again
  // Leaves v-sync off and fullscreen on, so a mix-up of the two flags would show in the checks
  // below.
  gtk_button_clicked(GTK_BUTTON(vsync));
  EXPECT_FALSE(gtk_toggle_button_get_active(vsync));
  // Entry 1 is preselected, so choosing 0 is a real change.
  gtk_combo_box_set_active(GTK_COMBO_BOX(dialog.GetControl(id::kResolutions)), 0);

  const sysDialogSettings settings = RunWithKey(dialog, GDK_KEY_Return);
  EXPECT_TRUE(settings.bAccepted);
  EXPECT_TRUE(settings.bFullscreen);
  EXPECT_FALSE(settings.bVsync);
  EXPECT_EQ(settings.iModeIndex, 0);
  EXPECT_EQ(settings.ChosenMode(), (sysMode{1280, 720}));
}

// With no match for the desktop the combo box has no active entry (-1), and iModeIndex equals the
// number of entries: 2 for the two listed modes, 0 for an empty list. ChosenMode then gives the
// desktop's size, such as 1280 x 1024. The output label shows no refresh rate when the mode list
// is empty, even where the desktop mode has 60.
TEST_F(sysSettingsDialogTest, WithoutAMatchingOrAnyModeNothingIsSelectedAndDemoTakesTheDesktopSize) {
  struct Case {
    const char* name;
    sysDisplayEnum displays;
    std::string output;
    std::vector<std::string> entries;
    int32_t index;
    sysMode chosen;
  };
  const Case cases[] = {
      {"desktop not listed", Displays({{800, 600, 60}, {1024, 768, 60}}, {1280, 1024, 60}), "Test Monitor @60Hz",
       {"800 x 600", "1024 x 768"}, 2, {1280, 1024}},
      {"no modes", Displays({}, {1280, 1024, 60}), "Test Monitor @Hz", {}, 0, {1280, 1024}},
      // Nothing known of the display: nothing better than 0 x 0 to offer.
      {"no display facts", Displays({}, {0, 0, 0}), "Test Monitor @Hz", {}, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sysSettingsDialog dialog;
    ASSERT_TRUE(dialog.Create(c.displays, nullptr));
    EXPECT_EQ(LabelText(dialog, id::kOutput), c.output);
    EXPECT_EQ(ComboEntries(dialog), c.entries);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(dialog.GetControl(id::kResolutions))), -1);
    const sysDialogSettings settings = RunWithKey(dialog, GDK_KEY_Return);
    EXPECT_TRUE(settings.bAccepted);
    EXPECT_EQ(settings.iModeIndex, c.index);
    EXPECT_EQ(settings.ChosenMode(), c.chosen);
  }
  // A mode the user picks still wins over the desktop's.
  sysSettingsDialog dialog;
  // Reuses the first case, whose desktop is 1280 x 1024, so 800 x 600 can only come from the
  // selection.
  ASSERT_TRUE(dialog.Create(cases[0].displays, nullptr));
  gtk_combo_box_set_active(GTK_COMBO_BOX(dialog.GetControl(id::kResolutions)), 0);
  EXPECT_EQ(RunWithKey(dialog, GDK_KEY_Return).ChosenMode(), (sysMode{800, 600}));
}

TEST_F(sysSettingsDialogTest, RealDisplayThenTheDemoWindowInOneProcess) {
  // The whole start: SDL reads display 0, GTK shows the dialog, then SDL opens the
  // window once the dialog is gone.
  const guint sender = g_timeout_add(10, [](gpointer) -> gboolean {
    // RunSettingsDialog creates its dialog internally and hands out no pointer, so the callback
    // searches the toplevel windows for a mapped dialog.
    GList* toplevels = gtk_window_list_toplevels();
    gboolean keepWaiting = G_SOURCE_CONTINUE;
    for (GList* l = toplevels; l; l = l->next) {
      GtkWidget* window = GTK_WIDGET(l->data);
      if (GTK_IS_DIALOG(window) && gtk_widget_get_mapped(window)) {
        testsupport::PressGtkKey(window, GDK_KEY_Return);
        keepWaiting = G_SOURCE_REMOVE;
        break;
      }
    }
    // Frees the list only; the windows in it belong to GTK.
    g_list_free(toplevels);
    return keepWaiting;
  }, nullptr);
  sysDialogSettings settings;
  std::string error;
  const sysDialogOutcome outcome = RunSettingsDialog(L"llvmpipe", &settings, &error);
  // No dialog appeared in this case, so the timer never found one and is still armed.
  if (outcome == sysDialogOutcome::NoDisplay) g_source_remove(sender);
  ASSERT_EQ(outcome, sysDialogOutcome::Accepted) << error;
  ASSERT_FALSE(settings.lstModes.empty());
  const sysMode mode = settings.ChosenMode();
  // The real display's size is not known here, so the test can only ask for a nonzero one.
  EXPECT_GT(mode.uWidth, 0u);

  sysWindowDesc desc;
  desc.iWidth = 64;
  desc.iHeight = 48;
  desc.bVulkan = false;
  sysWindow* window = sysWindow::Create(desc, &error);
  ASSERT_NE(window, nullptr) << error;
  window->Show();
  sysMsg msg;
  while (PeekMessage(&msg)) {
  }
  delete window;
}
