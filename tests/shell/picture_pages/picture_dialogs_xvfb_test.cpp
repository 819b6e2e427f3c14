// The picture side's dialogs on an X server: each opens whole with a screenshot kept, Tab
// reaches every control, Enter and Escape do what they say, and each stores what it must.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "services/app_settings.h"
#include "shell/picture_pages/file_exists_dialog.h"
#include "shell/picture_pages/options_dialog.h"
#include "shell/picture_pages/page_controls.h"
#include "shell/picture_pages/preview_dialog.h"
#include "shell/picture_pages/rename_dialog.h"
#include "tests/shell/picture_pages/dialog_driver.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

using namespace std::chrono_literals;
using dialogtest::Key;
using dialogtest::ModalDriver;
using picture_pages::FileExistAnswer;

// Builds a picture in which the first of each pixel's three bytes is 200 and the other two are 0,
// which gives the dialogs some content to show.
CxImage Picture(std::uint32_t width, std::uint32_t height) {
  CxImage picture;
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3, 0);
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200;
  picture.CreateFromRgb(width, height, std::move(rgb));
  return picture;
}

class PictureDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared settings are reset before each test so values stored by an earlier test cannot
    // leak in; the shown frame is the parent of every dialog.
    theSettings.Update([](BatchSettings& s) { s = BatchSettings(); });
    frame_ = new wxFrame(nullptr, wxID_ANY, "dialogs", wxPoint(40, 40), wxSize(300, 200));
    frame_->Show();
    xvfbtest::PumpFor(100ms);
  }
  void TearDown() override {
    frame_->Destroy();
    xvfbtest::PumpFor(50ms);
  }
  // A button of the dialog clicked through the X server.
  static void Click(wxDialog& dialog, int id) {
    // Clicks through xvfbtest::ClickAt at the button's centre in its own coordinates: an 80 x 30
    // button is clicked at (40, 15). The 100 ms pump follows so the click's handlers run before
    // checks.
    wxWindow& button = *dialog.FindWindow(id);
    xvfbtest::ClickAt(button, wxPoint(button.GetSize().GetWidth() / 2, button.GetSize().GetHeight() / 2));
    xvfbtest::PumpFor(100ms);
  }
  wxFrame* frame_ = nullptr;
};

// Runs at GDK_SCALE=2 too (picture_dialogs_scaled_xvfb).
TEST_F(PictureDialogsTest, EachDialogShowsEveryControlWholeAndTabReachesThem) {
  const CxImage picture = Picture(320, 200);
  struct Made {
    const char* name;
    wxDialog* dialog;
  };
  // The long path tests whether the file-exists dialog lays out a long label without cutting any
  // control off.
  auto* exists = new CFileExistDlg(frame_);
  exists->existingPath = L"/home/user/Pictures/a rather long folder name/holiday 2024/IMG_0001.jpg";
  const Made dialogs[] = {
      {"options-dialog", new COptionsDlg(frame_, [] {})},
      {"rename-dialog", new CRenameDialog(frame_)},
      {"file-exists-dialog", exists},
      {"picture-preview-dialog", new CPreviewDlg(frame_, picture)},
  };
  // Each control that must be reached but is missing from the Tab stops is reported on its own. A
  // dialog with nothing that Tab must reach skips the walk entirely.
  const auto check = [](wxDialog& dialog) {
    EXPECT_EQ(dialogtest::CutOffControls(dialog), std::vector<std::string>{});
    const std::set<int> mustReach = dialogtest::ControlsTabMustReach(dialog);
    if (mustReach.empty()) return;
    const std::set<int> reached = dialogtest::TabStops(dialog);
    for (int id : mustReach) EXPECT_TRUE(reached.count(id)) << "Tab does not reach " << id;
  };
  for (const Made& made : dialogs) {
    SCOPED_TRACE(made.name);
    // Only this dialog is opened with ShowModal, and its checks run inside the ModalDriver
    // callback while it is open; the others are checked after ShowAndScreenshot.
    if (made.dialog == exists) {
      // The path is laid out when the question is asked.
      ModalDriver driver([&](wxDialog& dialog) {
        dialogtest::ShowAndScreenshot(dialog, made.name);
        check(dialog);
      });
      exists->ShowModal();
    } else {
      dialogtest::ShowAndScreenshot(*made.dialog, made.name);
      check(*made.dialog);
    }
    // Every dialog is destroyed here, including the one shown modally, and the pump lets the
    // deletion happen before the next dialog.
    made.dialog->Destroy();
    xvfbtest::PumpFor(50ms);
  }
}

// The test starts with the prefix on and set to old_. Clicking the suffix tick enables the suffix
// edit only, and clicking the prefix tick then disables only the prefix edit. Enter stores both
// ticks, the suffix and the case, while the untouched prefix text stays old_.
TEST_F(PictureDialogsTest, RenameTicksEnableTheirOwnEditAndEnterStoresEscapeDoesNot) {
  theSettings.Update([](BatchSettings& s) {
    s.usePrefix = 1;
    s.prefix = L"old_";
  });
  {
    ModalDriver driver([](wxDialog& dialog) {
      EXPECT_EQ(dialog.GetTitle(), L"Rename FIles");
      EXPECT_TRUE(dialog.FindWindow(CRenameDialog::kPrefix)->IsEnabled());
      EXPECT_FALSE(dialog.FindWindow(CRenameDialog::kSuffix)->IsEnabled());
      Click(dialog, CRenameDialog::kUseSuffix);
      EXPECT_TRUE(dialog.FindWindow(CRenameDialog::kSuffix)->IsEnabled());
      EXPECT_TRUE(dialog.FindWindow(CRenameDialog::kPrefix)->IsEnabled());
      Click(dialog, CRenameDialog::kUsePrefix);
      EXPECT_FALSE(dialog.FindWindow(CRenameDialog::kPrefix)->IsEnabled());
      EXPECT_TRUE(dialog.FindWindow(CRenameDialog::kSuffix)->IsEnabled());
      // ChangeValue sets the text without sending a text event, yet the suffix is still stored at
      // OK, as checked below.
      FindControl<wxTextCtrl>(dialog, CRenameDialog::kSuffix).ChangeValue(L"_small");
      FindControl<wxChoice>(dialog, CRenameDialog::kCase).SetSelection(2);
      // Enter is typed while the suffix edit has focus, and the dialog still closes with wxID_OK.
      FindControl<wxTextCtrl>(dialog, CRenameDialog::kSuffix).SetFocus();
      xvfbtest::PumpFor(100ms);
      Key(WXK_RETURN);
    });
    CRenameDialog dialog(frame_);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  }
  BatchSettings stored = theSettings.Snapshot();
  EXPECT_EQ(stored.usePrefix, 0);
  EXPECT_EQ(stored.useSuffix, 1);
  EXPECT_EQ(stored.prefix, L"old_");
  EXPECT_EQ(stored.suffix, L"_small");
  EXPECT_EQ(stored.caseMode, 2);

  // Escape returns wxID_CANCEL and the changed suffix is not stored, so the value from the first
  // run remains.
  ModalDriver escape([](wxDialog& dialog) {
    FindControl<wxTextCtrl>(dialog, CRenameDialog::kSuffix).ChangeValue(L"_other");
    Key(WXK_ESCAPE);
  });
  CRenameDialog again(frame_);
  EXPECT_EQ(again.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(theSettings.Snapshot().suffix, L"_small");
}

// Each case presets answer to kSkipAll, then checks both the modal result and the answer. Skip,
// Escape and the close box give kSkip with wxID_CANCEL, and the other buttons give wxID_OK.
TEST_F(PictureDialogsTest, FileExistsAnswersByButtonKeyAndCloseBox) {
  struct Case {
    const char* how;
    std::function<void(wxDialog&)> act;
    FileExistAnswer answer;
    int result;
  };
  const Case cases[] = {
      {"Enter: the default, Overwrite", [](wxDialog&) { Key(WXK_RETURN); }, FileExistAnswer::kOverwrite, wxID_OK},
      {"Overwrite All", [](wxDialog& d) { Click(d, 1072); }, FileExistAnswer::kOverwriteAll, wxID_OK},
      {"Rename", [](wxDialog& d) { Click(d, 1074); }, FileExistAnswer::kRename, wxID_OK},
      {"Rename All", [](wxDialog& d) { Click(d, 1075); }, FileExistAnswer::kRenameAll, wxID_OK},
      {"Skip", [](wxDialog& d) { Click(d, 2); }, FileExistAnswer::kSkip, wxID_CANCEL},
      {"Skip All", [](wxDialog& d) { Click(d, 1073); }, FileExistAnswer::kSkipAll, wxID_OK},
      {"Escape", [](wxDialog&) { Key(WXK_ESCAPE); }, FileExistAnswer::kSkip, wxID_CANCEL},
      {"close box", [](wxDialog& d) { d.Close(); }, FileExistAnswer::kSkip, wxID_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ModalDriver driver([&](wxDialog& dialog) {
      EXPECT_EQ(FindControl<wxStaticText>(dialog, CFileExistDlg::kPathLabel).GetLabel(), L"/tmp/out/a.jpg");
      c.act(dialog);
    });
    CFileExistDlg dialog(frame_);
    dialog.existingPath = L"/tmp/out/a.jpg";
    dialog.answer = FileExistAnswer::kSkipAll;
    EXPECT_EQ(dialog.ShowModal(), c.result);
    EXPECT_EQ(dialog.answer, c.answer);
  }
}

// AskFileExists is called on a worker thread, and the callback records that the dialog itself ran
// on the main thread.
TEST_F(PictureDialogsTest, AWorkerAsksThroughTheWindowsThread) {
  bool onWindowThread = false;
  ModalDriver driver([&](wxDialog& dialog) {
    onWindowThread = wxIsMainThread();
    Click(dialog, 1075);
  });
  std::atomic<bool> cancel{false};
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = static_cast<int>(AskFileExists(frame_, L"/tmp/out/b.png", &cancel)); });
  // The pump comes before the join because this thread shows the question; joining first would
  // leave the worker waiting for an answer that never comes.
  EXPECT_TRUE(xvfbtest::PumpUntil([&] { return answer.load() != -1; }, 60s));
  worker.join();
  EXPECT_TRUE(onWindowThread);
  EXPECT_EQ(answer.load(), static_cast<int>(FileExistAnswer::kRenameAll));

  // A worker told to stop while its question waits gets Skip, and the question never shows.
  cancel = true;
  std::thread stopped([&] { answer = static_cast<int>(AskFileExists(frame_, L"/tmp/out/c.png", &cancel)); });
  stopped.join();
  xvfbtest::PumpFor(200ms);
  EXPECT_EQ(answer.load(), static_cast<int>(FileExistAnswer::kSkip));
  EXPECT_EQ(driver.dialogsShown, 1);
}

// A 30 x 20 picture opens a 50 x 50 dialog, and a click on its canvas closes it with wxID_OK.
TEST_F(PictureDialogsTest, PreviewOpensAtThePicturesSizeAndAClickOrEscapeClosesIt) {
  const CxImage small = Picture(30, 20);
  {
    ModalDriver driver([](wxDialog& dialog) {
      EXPECT_EQ(dialog.GetTitle(), L"Resized Image Preview");
      EXPECT_EQ(dialog.GetSize(), wxSize(50, 50));
      auto& preview = dynamic_cast<CPreviewDlg&>(dialog);
      xvfbtest::ClickAt(preview.canvas(), wxPoint(2, 2));
      xvfbtest::PumpFor(100ms);
    });
    CPreviewDlg dialog(frame_, small);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  }

  const wxRect screen = wxDisplay(0u).GetGeometry();
  // A picture 80 pixels wider than the first display opens the dialog at the display's full size.
  // The canvas then fills the client width but is shorter than the client area.
  const CxImage large = Picture(static_cast<std::uint32_t>(screen.GetWidth()) + 80, 500);
  wxSize opened, canvas, client;
  ModalDriver escape([&](wxDialog& dialog) {
    opened = dialog.GetSize();
    client = dialog.GetClientSize();
    canvas = dynamic_cast<CPreviewDlg&>(dialog).canvas().GetSize();
    Key(WXK_ESCAPE);
  });
  CPreviewDlg whole(frame_, large);
  EXPECT_EQ(whole.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(opened, screen.GetSize());
  EXPECT_EQ(canvas.GetWidth(), client.GetWidth());
  EXPECT_LT(canvas.GetHeight(), client.GetHeight());
}

}  // namespace
