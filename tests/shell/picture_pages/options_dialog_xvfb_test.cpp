// The Options dialog from the main window's button: every control reaches the settings on
// Enter, the language change re-labels the window and is saved, a resolution out of range
// keeps the dialog open, Escape stores nothing, and the first opening is whole, centred
// over the window and on a small screen beside a language with a long name.
#include <glib.h>
#include <unistd.h>
#include <cstdlib>
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "platform/registry.h"
#include "platform/text.h"
#include "services/app_settings.h"
#include "services/locale_manager.h"
#include "shell/picture_pages/options_dialog.h"
#include "shell/picture_pages/page_controls.h"
#include "shell/window/window_ids.h"
#include "tests/shell/picture_pages/dialog_driver.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

using namespace std::chrono_literals;
using dialogtest::Key;
using dialogtest::ModalDriver;
using Id = COptionsDlg::Id;

class OptionsDialogTest : public xvfbtest::MainWindowTest {
 protected:
  void SetUp() override {
    theSettings.Update([](BatchSettings& s) { s = BatchSettings(); });
    MakeWindow();
  }
  void TearDown() override {
    LocaleManager::Instance().SetLanguage(L"en");
    theSettings.Update([](BatchSettings& s) { s.locale = L"English"; });
    theSettings.Save();
    MainWindowTest::TearDown();
  }
  // A click on the main window's Options button; returns once the driver's dialog has run
  // (or after a while without one).
  void ClickOptions(const ModalDriver& driver) {
    xvfbtest::ClickMiddle(*frame_->content().FindWindow(window_ids::kOptions));
    xvfbtest::PumpUntil([&driver] { return driver.dialogsShown > 0; }, 20s);
  }
};

TEST_F(OptionsDialogTest, EachControlReachesTheSettingsAndTheLanguageRelabelsTheWindow) {
  ASSERT_EQ(Label(window_ids::kOptions), L"Options");
  unsigned qualityShown = 0;
  ModalDriver driver([&](wxDialog& dialog) {
    EXPECT_NE(dynamic_cast<COptionsDlg*>(&dialog), nullptr);
    EXPECT_EQ(dialog.GetTitle(), L"Options");
    EXPECT_EQ(FindControl<wxChoice>(dialog, Id::kTiff).GetSelection(), 1);  // None, the default
    EXPECT_TRUE(FindControl<wxRadioButton>(dialog, Id::kBaseline).GetValue());
    auto& language = FindControl<wxChoice>(dialog, Id::kLanguage);
    EXPECT_EQ(language.GetStringSelection(), L"English");
    language.SetStringSelection(L"Deutsch");
    FindControl<wxChoice>(dialog, Id::kTiff).SetSelection(4);  // JPEG
    FindControl<wxChoice>(dialog, Id::kInterpolation).SetSelection(2);
    FindControl<wxRadioButton>(dialog, Id::kGifRle).SetValue(true);
    FindControl<wxRadioButton>(dialog, Id::kPngInterlaced).SetValue(true);
    FindControl<wxRadioButton>(dialog, Id::kProgressive).SetValue(true);
    FindControl<wxCheckBox>(dialog, Id::kOptimize).SetValue(true);
    // The track bar moved by the keyboard shows its value in the quality edit.
    FindControl<wxSlider>(dialog, Id::kQualitySlider).SetFocus();
    xvfbtest::PumpFor(100ms);
    Key(WXK_LEFT);
    qualityShown = std::stoul(FindControl<wxTextCtrl>(dialog, Id::kQuality).GetValue().ToStdString());
    FindControl<wxTextCtrl>(dialog, Id::kXDpi).ChangeValue(L"300");
    auto& yDpi = FindControl<wxTextCtrl>(dialog, Id::kYDpi);
    yDpi.ChangeValue(L"5000");
    yDpi.SetFocus();
    xvfbtest::PumpFor(100ms);
    Key(WXK_RETURN);
  });
  ClickOptions(driver);
  ASSERT_EQ(driver.dialogsShown, 1);
  EXPECT_TRUE(driver.messages.empty());
  EXPECT_EQ(qualityShown, 89u);
  const BatchSettings stored = theSettings.Snapshot();
  EXPECT_EQ(stored.tiffCompression, 7);
  EXPECT_EQ(stored.interpolation, 3);
  EXPECT_EQ(stored.gifCompression, 2);
  EXPECT_EQ(stored.pngOptions, 1);
  EXPECT_EQ(stored.jpegOptions, 16 | 8);
  EXPECT_EQ(stored.jpegQuality, 89);
  EXPECT_EQ(stored.xDpi, 300);
  EXPECT_EQ(stored.yDpi, 5000);
  EXPECT_EQ(stored.locale, L"Deutsch");
  EXPECT_EQ(Label(window_ids::kOptions), L"Optionen");
  // Saved: of these values only the language is kept in the registry.
  BatchSettings reloaded;
  reloaded.Load();
  EXPECT_EQ(reloaded.locale, L"Deutsch");
}

TEST_F(OptionsDialogTest, AResolutionOutOfRangeKeepsTheDialogOpenAndEscapeStoresNothing) {
  bool openAfterRefusal = false;
  ModalDriver driver([&](wxDialog& dialog) {
    FindControl<wxChoice>(dialog, Id::kLanguage).SetStringSelection(L"Deutsch");
    FindControl<wxRadioButton>(dialog, Id::kGifNone).SetValue(true);
    auto& xDpi = FindControl<wxTextCtrl>(dialog, Id::kXDpi);
    xDpi.ChangeValue(L"5001");
    xDpi.SetFocus();
    xvfbtest::PumpFor(100ms);
    Key(WXK_RETURN);
    openAfterRefusal = dialog.IsModal();
    Key(WXK_ESCAPE);
  });
  ClickOptions(driver);
  ASSERT_EQ(driver.dialogsShown, 1);
  EXPECT_TRUE(openAfterRefusal);
  ASSERT_EQ(driver.messages.size(), 1u);
  EXPECT_EQ(driver.messages[0], L"Please enter an integer between 1 and 5000.");
  const BatchSettings stored = theSettings.Snapshot();
  EXPECT_EQ(stored.xDpi, 100);
  EXPECT_EQ(stored.gifCompression, 0);
  EXPECT_EQ(stored.locale, L"English");
  EXPECT_EQ(Label(window_ids::kOptions), L"Options");
}

// The first opening in a run: its own process, under a window manager, with a language whose
// name is far longer than the lists beside it beside the program.
TEST_F(OptionsDialogTest, TheFirstOpeningShowsEveryControlWhole) {
  const std::wstring longName = L"Deutsch (Schweiz, mit Fachbegriffen der Buchhaltung, 2026)";
  const xvfbtest::LanguageFileBesideProgram longLanguage(L"de-ch-" + std::to_wstring(::getpid()),
                                                         "APP_LANGUAGE=" + platform::WideToUtf8(longName) + "\n");
  const xvfbtest::ToolkitMessageCounter warnings(G_LOG_LEVEL_WARNING);
  std::vector<std::string> cut;
  wxSize tiff, tiffBest;
  wxRect dialogRect, okRect, cancelRect;
  wxString shownName, tipOfShortName, tipOfLongName;
  ModalDriver driver([&](wxDialog& dialog) {
    xvfbtest::PumpFor(300ms);
    dialogRect = dialog.GetScreenRect();
    okRect = dialog.FindWindow(Id::kOk)->GetScreenRect();
    cancelRect = dialog.FindWindow(Id::kCancel)->GetScreenRect();
    cut = dialogtest::CutOffControls(dialog);
    const auto& tiffList = FindControl<wxChoice>(dialog, Id::kTiff);
    tiff = tiffList.GetSize();
    tiffBest = tiffList.GetBestSize();
    // The long name is shown shortened, and whole in the list's tip once chosen.
    auto& language = FindControl<wxChoice>(dialog, Id::kLanguage);
    const auto tipOf = [&language] {
      return language.GetToolTip() == nullptr ? wxString() : language.GetToolTip()->GetTip();
    };
    tipOfShortName = tipOf();
    for (unsigned i = 0; i < language.GetCount(); ++i) {
      if (language.GetString(i).StartsWith(L"Deutsch (")) {
        shownName = language.GetString(i);
        language.SetFocus();
        language.SetSelection(static_cast<int>(i));
        wxCommandEvent chosen(wxEVT_CHOICE, Id::kLanguage);
        chosen.SetInt(static_cast<int>(i));
        language.HandleWindowEvent(chosen);
      }
    }
    tipOfLongName = tipOf();
    Key(WXK_ESCAPE);
  });
  ClickOptions(driver);
  ASSERT_EQ(driver.dialogsShown, 1);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
  EXPECT_GE(tiff.GetWidth(), tiffBest.GetWidth());
  EXPECT_GE(tiff.GetHeight(), tiffBest.GetHeight());
  EXPECT_EQ(warnings.count(), 0);
  // Wholly on the screen, OK and Cancel with it.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  for (const wxRect& rect : {dialogRect, okRect, cancelRect}) {
    EXPECT_TRUE(screen.Contains(rect)) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height
                                       << " on " << screen.width << "x" << screen.height;
  }
  EXPECT_TRUE(shownName.EndsWith(L"...") || shownName.EndsWith(L"\u2026")) << shownName;
  EXPECT_LT(shownName.length(), longName.size());
  EXPECT_EQ(tipOfShortName, L"");
  EXPECT_EQ(tipOfLongName, longName);
  EXPECT_EQ(theSettings.Snapshot().locale, L"English");
  // Centred over the main window where the screen has room for it there.
  const wxRect frameRect = frame_->GetScreenRect();
  const wxPoint frameCentre = (frameRect.GetTopLeft() + frameRect.GetBottomRight()) / 2;
  const wxRect centred(frameCentre - wxPoint(dialogRect.width / 2, dialogRect.height / 2), dialogRect.GetSize());
  if (wxDisplay(0u).GetGeometry().Contains(centred)) {
    const wxPoint offset = (dialogRect.GetTopLeft() + dialogRect.GetBottomRight()) / 2 - frameCentre;
    EXPECT_LE(std::abs(offset.x) + std::abs(offset.y), 40)
        << "at " << dialogRect.x << "," << dialogRect.y << ", not over " << frameRect.x << "," << frameRect.y;
  }
}

}  // namespace
