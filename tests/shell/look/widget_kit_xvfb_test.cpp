// The widget kit's controls and its settings dialog on an X server: their pixels, their
// keyboard handling, and a screenshot of each kept in the build folder.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "shell/theme/theme_painters.h"
#include "shell/widget_kit/ui_accent_button.h"
#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_header_band.h"
#include "shell/widget_kit/ui_settings_dialog.h"
#include "shell/widget_kit/ui_status_bar.h"
#include "shell/widget_kit/ui_theme.h"
#include "shell/widget_kit/ui_tool_button.h"
#include "shell/widget_kit/ui_tool_strip.h"
#include "tests/shell/look/pixel_at.h"
#include "tests/shell/window/xvfb_support.h"

namespace widget_kit {
namespace {

using namespace std::chrono_literals;

class WidgetKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "kit", wxPoint(50, 50), wxSize(640, 400));
    parent_ = new wxPanel(frame_);
    frame_->Show();
    xvfbtest::PumpFor(100ms);
  }
  void TearDown() override {
    frame_->Destroy();
    xvfbtest::PumpFor(50ms);
  }
  // The screen's pixels of a window, through a screenshot.
  wxImage Grab(wxWindow& window, const std::string& name) {
    xvfbtest::PumpFor(150ms);
    const auto file = xvfbtest::ScreenshotPath(name);
    xvfbtest::SaveScreenshot(window, file);
    wxImage image;
    EXPECT_TRUE(image.LoadFile(file.string(), wxBITMAP_TYPE_PNG)) << file;
    return image;
  }

  wxFrame* frame_ = nullptr;
  wxPanel* parent_ = nullptr;  // the widgets' parent: a frame would stretch a lone child
};

TEST_F(WidgetKitTest, HeaderBandGradientBottomLineAndTitle) {
  auto* band = new CUiHeaderBand(parent_, wxID_ANY, 101, 102);
  band->SetSize(0, 0, 600, 60);
  band->SetTitleKey(L"UI_SET_TITLE");
  xvfbtest::PumpFor(100ms);
  const wxImage image = Grab(*band, "widget-kit-header-band.png");
  ASSERT_TRUE(image.IsOk());
  // The top row is the accent colour, the bottom row the header line.
  EXPECT_EQ(PixelAt(image, 300, 0), colors::kAccent);
  EXPECT_EQ(PixelAt(image, 300, image.GetHeight() - 1), colors::kHeaderLine);
  // Darker toward the bottom.
  EXPECT_LT(PixelAt(image, 300, image.GetHeight() - 3).blue, colors::kAccent.blue);
  // The back and settings buttons sit at the edges, 12 pixels in.
  EXPECT_EQ(band->BackButton()->GetPosition().x, 12);
  EXPECT_EQ(band->SettingsButton()->GetRect().GetRight() + 1, 600 - 12);
  band->ShowBackButton(false);
  EXPECT_FALSE(band->BackButton()->IsShown());
}

TEST_F(WidgetKitTest, ToolStripPlacesButtonsAndSendsTheirCommands) {
  auto* strip = new CUiToolStrip(parent_, wxID_ANY);
  strip->SetSize(0, 0, 600, 48);
  CUiToolButton* add = strip->AddButton(201, 1, L"UI_SET_APPLY");
  strip->AddSeparator();
  CUiToolButton* remove = strip->AddButton(202, 3, L"IDCANCEL", colors::kAccent, L"UI_SET_RESET");
  strip->AddRightGroup();
  CUiToolButton* settings = strip->AddButton(203, 8, L"");
  strip->LayoutItems();
  xvfbtest::PumpFor(100ms);
  EXPECT_EQ(add->GetPosition().x, 12);
  EXPECT_EQ(settings->GetRect().GetRight() + 1, 600 - 12 - 8);
  EXPECT_EQ(settings->GetSize().GetWidth(), CUiTheme::Instance().ButtonHeight());
  EXPECT_EQ(remove->TooltipKey(), L"UI_SET_RESET");
  std::vector<int> clicked;
  frame_->Bind(wxEVT_BUTTON, [&clicked](wxCommandEvent& event) { clicked.push_back(event.GetId()); });
  add->SetFocus();
  wxUIActionSimulator input;
  input.Char(WXK_SPACE);
  xvfbtest::PumpUntil([&clicked] { return !clicked.empty(); }, 5s);
  xvfbtest::ClickAt(*remove, wxPoint(5, 5));
  xvfbtest::PumpUntil([&clicked] { return clicked.size() >= 2; }, 5s);
  EXPECT_EQ(clicked, (std::vector<int>{201, 202}));
  const wxImage image = Grab(*strip, "widget-kit-tool-strip.png");
  ASSERT_TRUE(image.IsOk());
  // White strip with a separator-coloured bottom line.
  EXPECT_EQ(PixelAt(image, 590, 2), colors::kWhite);
  EXPECT_EQ(PixelAt(image, 590, image.GetHeight() - 1), colors::kSeparator);
}

TEST_F(WidgetKitTest, AccentButtonsAndStatusBar) {
  UiTextRegistry texts;
  auto* apply = new CUiAccentButton(parent_, 301, L"UI_SET_APPLY", texts, true);
  auto* cancel = new CUiAccentButton(parent_, 302, L"IDCANCEL", texts, false);
  apply->SetSize(20, 20, apply->MeasureWidth(72), 30);
  cancel->SetSize(200, 20, cancel->MeasureWidth(64), 30);
  EXPECT_GE(apply->MeasureWidth(72), 72);
  auto* status = new CUiStatusBar(parent_, 303, L"");
  status->SetSize(0, 100, 600, 26);
  status->SetCount(42);
  status->SetDetail(L"detail");
  status->SetHint(L"a hint");
  const wxImage buttons = Grab(*parent_, "widget-kit-buttons.png");
  ASSERT_TRUE(buttons.IsOk());
  const wxPoint applyAt = apply->GetPosition();
  const wxPoint cancelAt = cancel->GetPosition();
  EXPECT_EQ(PixelAt(buttons, applyAt.x + 3, applyAt.y + 3), colors::kAccent);
  EXPECT_EQ(PixelAt(buttons, cancelAt.x + 3, cancelAt.y + 3), colors::kButtonFace);
  EXPECT_EQ(PixelAt(buttons, 590, 100), colors::kStatusTopLine);
  EXPECT_EQ(PixelAt(buttons, 590, 110), colors::kStatusBackground);
}

class FakeTarget : public SettingsApplyTarget {
 public:
  void SetDisableUpdates(std::uint8_t disable) override { disableUpdates = disable; }
  void SelectLanguage(const std::wstring& name) override { language = name; }
  void RelocalizeMainWindow() override { ++relocalized; }
  void SaveSettings() override { ++saved; }
  int disableUpdates = -1;
  std::wstring language;
  int relocalized = 0;
  int saved = 0;
};

LocaleManagerBase::LanguageList ManyLanguages() {
  return {{L"de", L"Deutsch"}, {L"en", L"English"}, {L"fr", L"Fran\u00E7ais"}};
}

TEST_F(WidgetKitTest, SettingsDialogAppliesResetsAndCancels) {
  FakeTarget target;
  auto* dialog = new CUiSettingsDlg(frame_, target, ManyLanguages(), L"English", true);
  dialog->Show();
  xvfbtest::PumpFor(200ms);
  ASSERT_NE(dialog->LanguageList(), nullptr);
  EXPECT_EQ(dialog->LanguageList()->GetSelection(), 1);
  EXPECT_FALSE(dialog->UpdatesBox()->GetValue());  // updates are disabled
  EXPECT_TRUE(dialog->LanguageList()->HasFocus());
  Grab(*dialog, "widget-kit-settings.png");

  // The reset link ticks the update box and leaves the language.
  dialog->LanguageList()->SetSelection(2);
  dialog->Reset();
  EXPECT_TRUE(dialog->UpdatesBox()->GetValue());
  EXPECT_EQ(dialog->LanguageList()->GetSelection(), 2);

  // Enter in the list applies.
  dialog->LanguageList()->SetFocus();
  wxUIActionSimulator input;
  input.Char(WXK_RETURN);
  xvfbtest::PumpUntil([&target] { return target.saved > 0; }, 5s);
  EXPECT_EQ(target.disableUpdates, 0);
  EXPECT_EQ(target.language, L"Fran\u00E7ais");
  EXPECT_EQ(target.relocalized, 1);
  EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
  dialog->Destroy();

  // Escape cancels and changes nothing.
  FakeTarget untouched;
  auto* second = new CUiSettingsDlg(frame_, untouched, ManyLanguages(), L"English", false);
  second->Show();
  xvfbtest::PumpFor(200ms);
  second->LanguageList()->SetFocus();
  input.Char(WXK_ESCAPE);
  xvfbtest::PumpUntil([second] { return !second->IsShown(); }, 5s);
  EXPECT_EQ(second->GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(untouched.saved, 0);
  second->Destroy();
}

// A settings page with many rows of its own before the built-in ones.
class TallSettingsDlg : public CUiSettingsDlg {
 public:
  using CUiSettingsDlg::CUiSettingsDlg;

 protected:
  void OnBuildExtraRows() override {
    AddSectionTitleRow(L"UI_SET_TITLE");
    for (int row = 0; row < 30; ++row) AddCheckBoxRow(wxID_ANY, L"UI_SET_UPDATES");
  }
};

TEST_F(WidgetKitTest, TallSettingsPageScrolls) {
  FakeTarget target;
  auto* dialog = new TallSettingsDlg(frame_, target, ManyLanguages(), L"English", false);
  dialog->Show();
  xvfbtest::PumpFor(200ms);
  ASSERT_TRUE(dialog->Scroll().BarShown());
  const int listTop = dialog->LanguageList()->GetPosition().y;
  dialog->ScrollTo(100000);
  const int end = dialog->Scroll().Position();
  EXPECT_GT(end, 0);
  EXPECT_EQ(dialog->LanguageList()->GetPosition().y, listTop - end);
  // Stopped at the end: the list is inside the visible area.
  EXPECT_LT(dialog->LanguageList()->GetPosition().y, dialog->VisibleHeight());
  Grab(*dialog, "widget-kit-settings-scrolled.png");
  dialog->ScrollTo(-5);
  EXPECT_EQ(dialog->LanguageList()->GetPosition().y, listTop);
  dialog->Destroy();
}

// A derived page with the rows the built-in page does not use, and its own part of Apply.
class ExtraRowsSettingsDlg : public CUiSettingsDlg {
 public:
  using CUiSettingsDlg::CUiSettingsDlg;
  static constexpr int kLimitBox = 5001, kLimitEdit = 5002, kFirstRadio = 5003, kSecondRadio = 5004;

  CheckBoxWithEdit limit;
  wxRadioButton* first = nullptr;
  wxRadioButton* second = nullptr;
  wxStaticText* note = nullptr;
  std::wstring appliedLimit;

 protected:
  void OnBuildExtraRows() override {
    AddSectionTitleRow(L"UI_SET_TITLE");
    limit = AddCheckBoxWithEditRow(kLimitBox, kLimitEdit, L"UI_SET_UPDATES", 80);
    first = AddRadioButtonRow(kFirstRadio, L"UI_SET_UPDATES", true);
    second = AddRadioButtonRow(kSecondRadio, L"UI_SET_UPDATES", false);
    note = AddNoteRow(L"UI_SET_UPDATES");
  }
  void OnApplyExtra() override { appliedLimit = limit.edit->GetValue().ToStdWstring(); }
};

TEST_F(WidgetKitTest, DerivedPageAddsFramedEditRadioButtonsAndNote) {
  FakeTarget target;
  auto* dialog = new ExtraRowsSettingsDlg(frame_, target, ManyLanguages(), L"English", false);
  dialog->Show();
  xvfbtest::PumpFor(200ms);
  ASSERT_NE(dialog->limit.edit, nullptr);
  const wxRect box = dialog->limit.box->GetRect();
  const wxRect edit = dialog->limit.edit->GetRect();
  // The edit sits right of the box on the same row.
  EXPECT_GT(edit.GetLeft(), box.GetRight());
  EXPECT_LT(edit.GetTop(), box.GetBottom());
  EXPECT_EQ(dialog->limit.edit->GetBackgroundColour(), ToWx(colors::kWhite));
  EXPECT_EQ(dialog->limit.edit->GetForegroundColour(), ToWx(colors::kText));
  dialog->limit.edit->Disable();
  EXPECT_EQ(dialog->limit.edit->GetForegroundColour(), ToWx(colors::kDisabledText));
  dialog->limit.edit->Enable();
  EXPECT_EQ(dialog->limit.edit->GetForegroundColour(), ToWx(colors::kText));
  // The radio buttons form one group: choosing one clears the other.
  dialog->second->SetValue(true);
  EXPECT_FALSE(dialog->first->GetValue());
  // The note is grey, further in than the rows.
  EXPECT_EQ(dialog->note->GetForegroundColour(), wxColour(0x8A, 0x8A, 0x8A));
  EXPECT_GT(dialog->note->GetPosition().x, dialog->first->GetPosition().x);
  // The frame around the edit: its grey border 3 pixels outside the edit, white inside.
  const wxImage page = Grab(*dialog, "widget-kit-settings-extra-rows.png");
  const wxPoint onScreen = dialog->limit.edit->GetScreenPosition() - dialog->GetScreenPosition();
  const int frameTop = onScreen.y - ScaleForDpi(3, CUiTheme::Instance().Metrics().Dpi());
  const int middleX = onScreen.x + edit.GetWidth() / 2;
  EXPECT_EQ(PixelAt(page, middleX, frameTop), (UiColor{0xCF, 0xCF, 0xCF}));
  EXPECT_EQ(PixelAt(page, middleX, frameTop + 1), colors::kWhite);
  EXPECT_EQ(PixelAt(page, middleX, frameTop - 1), (UiColor{245, 245, 245}));
  dialog->limit.edit->SetValue("250");
  dialog->Apply();
  EXPECT_EQ(dialog->appliedLimit, L"250");
  dialog->Destroy();
}

// A page whose check box and radio button texts are longer than their rows.
class LongTextsSettingsDlg : public CUiSettingsDlg {
 public:
  using CUiSettingsDlg::CUiSettingsDlg;
  // An unknown key is its own text.
  static constexpr wchar_t kLongText[] =
      L"Send me the monthly newsletter when a new version is out, with tips on converting "
      L"mailboxes, messages and pictures, and the changes of every release";

  wxCheckBox* box = nullptr;
  wxRadioButton* radio = nullptr;
  CheckBoxWithEdit limit;

 protected:
  void OnBuildExtraRows() override {
    box = AddCheckBoxRow(wxID_ANY, kLongText);
    radio = AddRadioButtonRow(wxID_ANY, kLongText, true);
    limit = AddCheckBoxWithEditRow(wxID_ANY, wxID_ANY, kLongText, 80);
  }
};

TEST_F(WidgetKitTest, LongCheckBoxAndRadioTextsWrapAndTheirRowsGrow) {
  FakeTarget target;
  auto* dialog = new LongTextsSettingsDlg(frame_, target, ManyLanguages(), L"English", false);
  dialog->Show();
  xvfbtest::PumpFor(200ms);
  const int quarterLine = CUiTheme::Instance().LineHeight() / 4;
  const std::vector<wxControl*> controls = {dialog->box, dialog->radio, dialog->limit.box};
  for (wxControl* control : controls) {
    const wxString label = control->GetLabel();
    SCOPED_TRACE(label.ToStdString());
    // Wrapped on word boundaries, no word lost.
    EXPECT_GE(label.Freq('\n'), 1u);
    wxString joined = label;
    joined.Replace("\n", " ");
    EXPECT_EQ(joined.ToStdWstring(), LongTextsSettingsDlg::kLongText);
    // The control has all the room it asks for: nothing is cut.
    const wxSize best = control->GetBestSize();
    EXPECT_LE(best.GetWidth(), control->GetSize().GetWidth());
    EXPECT_LE(best.GetHeight(), control->GetSize().GetHeight());
    EXPECT_GT(control->GetSize().GetHeight(), CUiTheme::Instance().ControlHeight());
  }
  // Each row starts a quarter line below the one before.
  EXPECT_EQ(dialog->radio->GetPosition().y, dialog->box->GetRect().GetBottom() + 1 + quarterLine);
  EXPECT_EQ(dialog->limit.box->GetPosition().y,
            dialog->radio->GetRect().GetBottom() + 1 + quarterLine);
  // The box beside the edit ends before it.
  EXPECT_LT(dialog->limit.box->GetRect().GetRight(), dialog->limit.edit->GetPosition().x);
  Grab(*dialog, "widget-kit-settings-long-texts.png");
  dialog->Destroy();
}

TEST_F(WidgetKitTest, PainterOnADeviceContextFillsShadesAndWrites) {
  wxBitmap bitmap(300, 120, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  WxUiPainter painter(dc);
  EXPECT_GT(painter.MeasureText("Tamblet", {}).width, 0);
  theme::CExtPaintManagerKestrelvanNew manager([](int) { return theme::ColorRef{0}; });
  theme::FrameCaptionRequest frame;
  frame.frame = {0, 0, 300, 120};
  frame.caption = {2, 2, 298, 30};
  frame.captionText = {10, 2, 290, 30};
  frame.title = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
  frame.nonClientFont = theme::FontSpec{"", -14, 700};
  ASSERT_TRUE(theme::FrameCaptionPaint(manager, painter, frame));
  dc.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  const UiColor brand = theme::ToUiColor(theme::kBrandBlue);
  EXPECT_EQ(PixelAt(image, 1, 60), brand);        // left border
  EXPECT_EQ(PixelAt(image, 150, 118), brand);     // bottom border
  EXPECT_EQ(PixelAt(image, 150, 60), (UiColor{0, 0, 0}));  // inside: untouched
  // The caption's gradient darkens to the right; the title writes pale blue over it.
  EXPECT_GT(PixelAt(image, 5, 1).blue, PixelAt(image, 295, 1).blue);
  bool pale = false;
  for (int x = 10; x < 290 && !pale; ++x) {
    for (int y = 2; y < 30 && !pale; ++y) pale = PixelAt(image, x, y).red > 150;
  }
  EXPECT_TRUE(pale);
}

}  // namespace
}  // namespace widget_kit
