// The Help menu on an X server: every item enabled, the update check against a loopback
// endpoint, the problem report's dialog and the crash offer at start-up.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/text.h"
#include "services/app_settings.h"
#include "services/crash_dump_files.h"
#include "shell/theme/installed_theme.h"
#include "shell/theme/wx_theme_setup.h"
#include "shell/window/report_bug_dialog.h"
#include "shell/window/update_dialog.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace ids = window_ids;
using namespace xvfbtest;
using namespace std::chrono_literals;

// Answers the program's own dialogs and keeps what they showed.
class DialogCatcher : public wxModalDialogHook {
 public:
  // Registering in the constructor and unregistering in the destructor ties the hook to a scope.
  // Every modal dialog shown while a catcher lives passes through Enter.
  DialogCatcher() { Register(); }
  ~DialogCatcher() override { Unregister(); }

  // What each kind of dialog showed, in the order shown. Tests read these only after pumping
  // events, since some dialogs come from work finished off the window thread.
  std::vector<wxString> boxes;
  std::vector<wxString> updateHeadings;
  std::vector<bool> reportBoxTicked;
  std::vector<wxString> reportIntros;

 protected:
  // A value other than wxID_NONE makes wxWidgets skip showing the dialog and return that value
  // from ShowModal, so no test blocks in a modal loop.
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) boxes.push_back(box->GetMessage());
    if (auto* update = dynamic_cast<CDlgUpdate*>(dialog)) {
      // The heading recorded is the label of the child with id 1088, read before the dialog is
      // cancelled.
      updateHeadings.push_back(update->FindWindow(1088)->GetLabel());
      return wxID_CANCEL;
    }
    if (auto* report = dynamic_cast<CReportBugDlg*>(dialog)) {
      // The tick is read as the dialog opens, before anything is clicked, so it records the box's
      // initial state.
      reportBoxTicked.push_back(
          dynamic_cast<wxCheckBox*>(report->FindWindow(CReportBugDlg::kDiagnosticsBox))->GetValue());
      // The intro is the label of the dialog's first child, so these tests depend on that child
      // order.
      reportIntros.push_back(report->GetChildren().front()->GetLabel());
      return wxID_CANCEL;
    }
    // Any other dialog, including each message box, closes as OK.
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

// The help menu is taken to be the menu bar's last menu. Separators come back as "-" so the
// expected list shows where they sit.
std::vector<wxString> HelpItems(wxMenuBar& bar) {
  std::vector<wxString> labels;
  wxMenu* help = bar.GetMenu(bar.GetMenuCount() - 1);
  for (const wxMenuItem* item : help->GetMenuItems()) {
    labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
  }
  return labels;
}

TEST_F(MainWindowTest, HelpMenuItemsAreEnabledAndInOrder) {
  MakeWindow();
  wxMenuBar& bar = *frame_->GetMenuBar();
  EXPECT_EQ(HelpItems(bar), (std::vector<wxString>{"Contents", "Report a Bug...",
                                                   "Send log to support", "Check new version", "-",
                                                   "About"}));
  // Command ids go through ids::MenuItemId before they are looked up in the menu bar.
  for (const int command : {ids::kHelpContents, ids::kSendFeedback, ids::kSendLog,
                            ids::kCheckUpdates, ids::kHelpAbout}) {
    EXPECT_TRUE(bar.IsEnabled(ids::MenuItemId(command))) << command;
  }
  const wxMenuItem* contents = bar.FindItem(ids::MenuItemId(ids::kHelpContents));
  // Asserting here stops the test before the accelerator is dereferenced below.
  ASSERT_NE(contents->GetAccel(), nullptr);
  EXPECT_EQ(contents->GetAccel()->GetKeyCode(), WXK_F1);
}

TEST_F(MainWindowTest, CheckNewVersionAsksTheEndpointOffTheWindowThread) {
  // The two canned answers serve the two checks in turn. The first, with its trailing newline,
  // must still give the heading "Update - v1.4". The second must give the no-updates box.
  testsupport::LoopbackHttpServer server({{200, "1.4\n"}, {200, "1.3"}});
  HelpEndpoints endpoints;
  endpoints.updateUrlOverride = platform::Utf8ToWide(server.Url("/ver.html"));
  MakeWindow({}, endpoints);
  DialogCatcher catcher;
  frame_->helpCommands().OnCheckUpdates();
  // The check runs off the window thread, so its dialog appears only after events are pumped.
  ASSERT_TRUE(PumpUntil([&catcher] { return !catcher.updateHeadings.empty(); }, 30s));
  EXPECT_EQ(catcher.updateHeadings[0], "Update - v1.4");
  // The second check waits until the first is no longer busy. Otherwise it would be answered with
  // the still-running box, as a later test shows.
  ASSERT_TRUE(PumpUntil([this] { return !frame_->helpCommands().Busy(); }, 10s));
  frame_->helpCommands().OnCheckUpdates();
  ASSERT_TRUE(PumpUntil([&catcher] { return !catcher.boxes.empty(); }, 30s));
  EXPECT_EQ(catcher.boxes[0], "No Updates Found");
}

TEST_F(MainWindowTest, AFailedUpdateCheckSaysWhyAndKeepsTheLastCheckTime) {
  HelpEndpoints endpoints;
  // A closed loopback port makes the request fail at connecting.
  endpoints.updateUrlOverride = L"http://127.0.0.1:" +
                                std::to_wstring(testsupport::ClosedLoopbackPort()) + L"/ver.html";
  MakeWindow({}, endpoints);
  // A known last-check time is planted so the test can show that a failed check leaves it
  // untouched.
  theSettings.Update([](BatchSettings& s) { s.lastUpdate = 12345; });
  DialogCatcher catcher;
  frame_->helpCommands().OnCheckUpdates();
  ASSERT_TRUE(PumpUntil([&catcher] { return !catcher.boxes.empty(); }, 60s));
  EXPECT_TRUE(catcher.boxes[0].StartsWith("Could not check for updates (Network error (7:"))
      << catcher.boxes[0];
  EXPECT_TRUE(catcher.updateHeadings.empty());
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.lastUpdate; }), 12345);
}

TEST_F(MainWindowTest, ACommandWhileAnotherRunsIsAnsweredAndClosingStopsIt) {
  // The test relies on the first check still being busy right after it starts. Both the repeated
  // check and Send log must then get the still-running box, and no report dialog may open.
  testsupport::LoopbackHttpServer silent({{200, "", true}, {200, "", true}, {200, "", true}});
  HelpEndpoints endpoints;
  endpoints.updateUrlOverride = platform::Utf8ToWide(silent.Url("/ver.html"));
  endpoints.reportUrl = silent.Url("/upload");
  MakeWindow({}, endpoints);
  DialogCatcher catcher;
  frame_->helpCommands().OnCheckUpdates();
  ASSERT_TRUE(frame_->helpCommands().Busy());
  frame_->helpCommands().OnCheckUpdates();
  wxCommandEvent sendLog(wxEVT_MENU, ids::MenuItemId(ids::kSendLog));
  frame_->ProcessWindowEvent(sendLog);
  ASSERT_EQ(catcher.boxes.size(), 2u);
  for (const wxString& box : catcher.boxes) {
    EXPECT_TRUE(box.StartsWith("The previous command is still running")) << box;
  }
  EXPECT_TRUE(catcher.reportIntros.empty());
  // Closing the window abandons the request instead of waiting for its time-outs.
  frame_->helpCommands().Stop();
  // Stop clears Busy at once. The pump afterwards shows that no late box comes from the abandoned
  // request.
  EXPECT_FALSE(frame_->helpCommands().Busy());
  PumpFor(200ms);
  EXPECT_EQ(catcher.boxes.size(), 2u);
}

TEST_F(MainWindowTest, UpdateDialogTakesTheBrandBlueOnlyOnADarkThemeColour) {
  MakeWindow();
  // For each theme colour, the expected outcome is computed with RedOf against 128. This is the
  // cut the dialog's two labels are checked for.
  const wxColour brandBlue(0, 122, 217);
  for (const theme::ColorRef themeColour : {theme::ColorRef{0x000000}, theme::ColorRef{0x00007F},
                                            theme::ColorRef{0x000080}, theme::kWhite}) {
    // Each pass installs a theme that returns the colour under test for every index, so the dialog
    // built next can only read that colour.
    theme::InstallTheme(std::make_unique<theme::PaintManager>(
        [themeColour](int) { return themeColour; }));
    CDlgUpdate dialog(L"1.4", frame_);
    const bool blue = theme::RedOf(themeColour) < 128;
    EXPECT_EQ(dialog.FindWindow(1088)->GetForegroundColour() == brandBlue, blue) << themeColour;
    EXPECT_EQ(dialog.FindWindow(1109)->GetForegroundColour() == brandBlue, blue) << themeColour;
    // The bitmap control with id 12131 must exist whatever the theme.
    EXPECT_NE(dynamic_cast<wxStaticBitmap*>(dialog.FindWindow(12131)), nullptr);
  }
  // The start-up theme is restored so later tests do not inherit the last colour tried.
  theme::InstallStartupTheme();
}

TEST_F(MainWindowTest, UpdateDialogKeepsTheDoNotCheckChoice) {
  MakeWindow();
  // The setting is zeroed here and again at the end. The 1 read after cancelling is then the
  // dialog's doing, and later tests see no change.
  theSettings.Update([](BatchSettings& s) { s.disableUpdates = 0; });
  auto* dialog = new CDlgUpdate(L"1.4", frame_);
  dialog->Show();
  dialog->DontCheckBox()->SetValue(true);
  // Cancel, not OK, must still save the ticked choice.
  wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
  dialog->ProcessWindowEvent(cancel);
  EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.disableUpdates; }), 1);
  theSettings.Update([](BatchSettings& s) { s.disableUpdates = 0; });
  dialog->Destroy();
}

TEST_F(MainWindowTest, SendLogOpensTheReportWithTheBoxTicked) {
  MakeWindow();
  DialogCatcher catcher;
  // The command goes through the window's event path as a menu event. The catcher answers the
  // report dialog synchronously, so no pumping is needed before reading it.
  wxCommandEvent command(wxEVT_MENU, ids::MenuItemId(ids::kSendLog));
  frame_->ProcessWindowEvent(command);
  ASSERT_EQ(catcher.reportBoxTicked.size(), 1u);
  EXPECT_TRUE(catcher.reportBoxTicked[0]);
  EXPECT_EQ(catcher.reportIntros[0], "Describe the problem below and we will look into it.");
}

TEST_F(MainWindowTest, DumpOfAnEarlierRunBringsUpTheCrashOffer) {
  testsupport::ScratchFolder dumps;
  // The dump folder is pointed at a scratch folder before the window exists, so start-up finds the
  // planted dump. The override is cleared at the end.
  services::OverrideCrashDumpFolder(dumps.path());
  std::ofstream(dumps.path() / "crash-20261213-101010.dmp") << "MDMP";
  // The catcher is registered before MakeWindow because the offer opens during start-up.
  DialogCatcher catcher;
  MakeWindow();
  ASSERT_TRUE(PumpUntil([&catcher] { return !catcher.reportIntros.empty(); }, 10s));
  EXPECT_TRUE(catcher.reportIntros[0].StartsWith("The program closed unexpectedly"));
  // Cancelling the offer after a crash drops the dumps.
  EXPECT_FALSE(HasCrashDump());
  services::OverrideCrashDumpFolder({});
}

}  // namespace
