// The settings page's check box rows on an X server: a text that fits the row only beside
// an indicator of 24 pixels wraps when the toolkit's indicator takes more.
#include <gtest/gtest.h>

#include <string>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include "shell/widget_kit/ui_settings_dialog.h"
#include "shell/widget_kit/ui_theme.h"
#include "tests/shell/window/xvfb_support.h"

namespace widget_kit {
namespace {

using namespace std::chrono_literals;

class NoTarget : public SettingsApplyTarget {
 public:
  void SetDisableUpdates(std::uint8_t) override {}
  void SelectLanguage(const std::wstring&) override {}
  void RelocalizeMainWindow() override {}
  void SaveSettings() override {}
};

// A page with one more check box row, of a text given before it is first shown.
class OneBoxSettingsDlg : public CUiSettingsDlg {
 public:
  OneBoxSettingsDlg(wxWindow* parent, SettingsApplyTarget& target, std::wstring text)
      : CUiSettingsDlg(parent, target, {{L"en", L"English"}}, L"English", false), text_(std::move(text)) {}
  wxCheckBox* box = nullptr;

 protected:
  void OnBuildExtraRows() override { box = AddCheckBoxRow(wxID_ANY, text_); }

 private:
  std::wstring text_;
};

int TextWidth(wxWindow& window, const wxString& text) {
  wxClientDC dc(&window);
  dc.SetFont(CUiTheme::Instance().RegularFont());
  return dc.GetTextExtent(text).GetWidth();
}

TEST(SettingsRowWrap, ATextBesideAWideIndicatorWraps) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "settings", wxPoint(50, 50), wxSize(640, 400));
  frame->Show();
  NoTarget target;
  // The row's width and the toolkit's indicator, from a short text.
  int row = 0, indicator = 0;
  {
    auto* probe = new OneBoxSettingsDlg(frame, target, L"Short");
    probe->Show();
    xvfbtest::PumpFor(100ms);
    row = probe->box->GetSize().GetWidth();
    indicator = probe->box->GetBestSize().GetWidth() - TextWidth(*probe->box, probe->box->GetLabel());
    probe->Destroy();
  }
  // A text measured between the row less 28 and the row less 24 pixels.
  std::wstring text = L"Keep the window ";
  while (TextWidth(*frame, text) <= row - 28) text += L'i';
  ASSERT_LE(TextWidth(*frame, text), row - 24) << "no text of that width";

  auto* dialog = new OneBoxSettingsDlg(frame, target, text);
  dialog->Show();
  xvfbtest::PumpFor(100ms);
  wxCheckBox& box = *dialog->box;
  EXPECT_EQ(box.GetLabel().Contains(L"\n"), indicator > 24) << indicator;
  EXPECT_LE(box.GetBestSize().GetWidth(), box.GetSize().GetWidth());
  EXPECT_LE(box.GetBestSize().GetHeight(), box.GetSize().GetHeight());
  dialog->Destroy();
  frame->Destroy();
  xvfbtest::PumpFor(50ms);
}

}  // namespace
}  // namespace widget_kit
