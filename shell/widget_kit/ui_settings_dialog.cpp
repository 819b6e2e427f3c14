/*
 * Builds its page once, on the first init event: it measures the page geometry, stacks rows on a
 * panel through SettingsRowStack, sizes a SettingsScroll to the content, then places the reset
 * link, Cancel and Apply in the band below. Scrolling moves every window in rowWindows_ by the
 * offset each SettingsScroll step returns, and the painted separator lines subtract the scroll
 * position. textRegistry_ gives each bound window its text. Apply gathers the controls into
 * SettingsChoices for ApplySettings, then ends the dialog.
 */
#include "shell/widget_kit/ui_settings_dialog.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "shell/widget_kit/ui_accent_button.h"
#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_link_button.h"
#include "shell/widget_kit/ui_theme.h"

namespace widget_kit {
namespace {

constexpr UiColor kPageBackground{245, 245, 245};
constexpr UiColor kSeparatorLine{0xE4, 0xE4, 0xE4};
constexpr UiColor kBandLine{0xE2, 0xE2, 0xE2};
constexpr UiColor kSectionTitleText{0x6A, 0x6A, 0x6A};
constexpr UiColor kRowLabelText{0x5A, 0x5A, 0x5A};
constexpr int kLanguageLabelWidth = 96;

// Measures in the window's own font through a client DC.
int LabelTextWidth(wxWindow& window, const wxString& text) {
  wxClientDC dc(&window);
  dc.SetFont(window.GetFont());
  return dc.GetTextExtent(text).GetWidth();
}

}  // namespace

CUiSettingsDlg::CUiSettingsDlg(wxWindow* parent, SettingsApplyTarget& target,
                               const LocaleManagerBase::LanguageList& languages,
                               std::wstring currentLocale, bool disableUpdates)
    : wxDialog(parent, wxID_ANY, wxString(UiText(L"UI_SET_TITLE"))),
      target_(target),
      languageList_(languages),
      currentLocale_(std::move(currentLocale)),
      disableUpdates_(disableUpdates) {
  // Sized in dialog units, so the page scales with the dialog font.
  SetClientSize(ConvertDialogToPixels(wxSize(320, 352)));
  SetBackgroundColour(ToWx(kPageBackground));
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_INIT_DIALOG, &CUiSettingsDlg::OnInitDialog, this);
  Bind(wxEVT_PAINT, &CUiSettingsDlg::OnPaintBand, this);
  Bind(wxEVT_CHAR_HOOK, &CUiSettingsDlg::OnCharHook, this);
  // Buttons identify themselves by id: a Click command from a child button reaches these handlers.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Reset(); }, kResetLinkId);
}

// Runs before the base destructor destroys the child windows, so the bindings are cleared while
// the bound windows still exist.
CUiSettingsDlg::~CUiSettingsDlg() { textRegistry_.Clear(); }

void CUiSettingsDlg::OnInitDialog(wxInitDialogEvent& event) {
  // Skip keeps the default init handling.
  event.Skip();
  // A later init event, as when the dialog is shown again after Finish hid it, does not rebuild
  // the rows.
  if (built_) return;
  built_ = true;
  const CUiTheme& theme = CUiTheme::Instance();
  const wxSize client = GetClientSize();
  const int dpi = theme.Metrics().Dpi();
  // At least 1 pixel.
  const int scrollBarWidth = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), 1);
  page_ = MeasureSettingsPage(client.GetWidth(), client.GetHeight(), theme.ControlHeight(),
                              scrollBarWidth, dpi);
  pagePanel_ = new wxPanel(this, wxID_ANY, wxPoint(0, 0),
                           wxSize(client.GetWidth(), page_.visibleHeight),
                           wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxBORDER_NONE);
  pagePanel_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  pagePanel_->Bind(wxEVT_PAINT, &CUiSettingsDlg::OnPaintPage, this);
  // scroll_ is created further down in this handler, before any wheel event can arrive.
  pagePanel_->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& wheel) {
    MoveRows(scroll_->Wheel(wheel.GetWheelRotation(), wheel.GetLinesPerAction()));
  });
  // Derived rows come first and the built-in rows follow; the call order is the vertical order.
  rows_ = std::make_unique<SettingsRowStack>(page_, theme.LineHeight(), theme.ControlHeight(), dpi);
  OnBuildExtraRows();
  BuildRows();
  // Created after the rows so the content height is known.
  scroll_ = std::make_unique<SettingsScroll>(rows_->ContentHeight(), page_.visibleHeight,
                                             theme.LineHeight());
  // The bar is not in rowWindows_, so it stays put while the rows move.
  scrollBar_ = new wxScrollBar(pagePanel_, wxID_ANY, wxPoint(client.GetWidth() - scrollBarWidth, 0),
                               wxSize(scrollBarWidth, page_.visibleHeight), wxSB_VERTICAL);
  for (const auto& type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
                                 wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                                 wxEVT_SCROLL_THUMBRELEASE}) {
    scrollBar_->Bind(type, &CUiSettingsDlg::OnScroll, this);
  }
  UpdateScrollBar();
  BuildButtons();
  // BuildRows always sets languageCombo_, so the language list takes the first focus.
  if (languageCombo_ != nullptr) languageCombo_->SetFocus();
}

// Keeps the separator's content y, before scrolling.
void CUiSettingsDlg::AddSeparatorRow() { separatorLines_.push_back(rows_->AddSeparator()); }

void CUiSettingsDlg::AddSectionTitleRow(const std::wstring& key) {
  const UiRect rect = rows_->AddSectionTitle();
  auto* title = new wxStaticText(pagePanel_, wxID_ANY, wxString(), wxPoint(rect.left, rect.top),
                                 wxSize(rect.Width(), rect.Height()),
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  title->SetFont(CUiTheme::Instance().BodyBoldFont());
  title->SetForegroundColour(ToWx(kSectionTitleText));
  textRegistry_.Bind(title, key);
  // Bind has just set the label; it is read back and uppercased.
  title->SetLabel(title->GetLabel().Upper());
  rowWindows_.push_back(title);
}

wxChoice* CUiSettingsDlg::AddComboRow(wxWindowID id, const std::wstring& labelKey,
                                      int labelWidth) {
  const wxFont& font = CUiTheme::Instance().RegularFont();
  wxStaticText* label = nullptr;
  int labelTextWidth = 0;
  // An empty key means no label and a label width of 0.
  if (!labelKey.empty()) {
    label = new wxStaticText(pagePanel_, wxID_ANY, wxString());
    label->SetFont(font);
    label->SetForegroundColour(ToWx(kRowLabelText));
    textRegistry_.Bind(label, labelKey);
    labelTextWidth = LabelTextWidth(*label, label->GetLabel());
  }
  const auto row = rows_->AddComboRow(label != nullptr, labelTextWidth, labelWidth);
  if (label != nullptr) {
    const int textHeight = label->GetBestSize().GetHeight();
    // Centres the label's text height in the label's slot.
    label->SetSize(row.label.left, row.label.top + (row.label.Height() - textHeight) / 2,
                   row.label.Width(), textHeight);
    rowWindows_.push_back(label);
  }
  auto* list = new wxChoice(pagePanel_, id, wxPoint(row.list.left, row.list.top),
                            wxSize(row.list.Width(), row.list.Height()));
  list->SetFont(font);
  rowWindows_.push_back(list);
  return list;
}

wxCheckBox* CUiSettingsDlg::AddCheckBoxRow(wxWindowID id, const std::wstring& key) {
  auto* box = new wxCheckBox(pagePanel_, id, wxString());
  textRegistry_.Bind(box, key);
  const int textHeight = WrapRowLabel(*box, rows_->CheckBoxTextWidth());
  box->SetSize(ToWx(rows_->AddCheckBox(textHeight)));
  rowWindows_.push_back(box);
  return box;
}

void CUiSettingsDlg::AddSpacingRow(int amount) { rows_->AddSpacing(amount); }

void CUiSettingsDlg::BuildRows() {
  AddSeparatorRow();
  AddSectionTitleRow(L"UI_SET_GENERAL");
  languageCombo_ = AddComboRow(kLanguageListId, L"STATIC_LANGUAGE", kLanguageLabelWidth);
  // Kept so Apply can compare the selection with the entry the page opened with.
  languages_ = BuildLanguageChoices(languageList_, currentLocale_);
  for (const std::wstring& name : languages_.names) languageCombo_->Append(name);
  // With no names there is no selection; GetSelection then gives -1 and ApplySettings leaves the
  // language alone.
  if (!languages_.names.empty()) languageCombo_->SetSelection(languages_.initialIndex);
  updatesBox_ = AddCheckBoxRow(kUpdatesBoxId, L"UI_SET_UPDATES");
  // A checked box means updates are enabled.
  updatesBox_->SetValue(!disableUpdates_);
}

void CUiSettingsDlg::BuildButtons() {
  const CUiTheme& theme = CUiTheme::Instance();
  const wxSize client = GetClientSize();
  resetLink_ = new UiLinkButton(this, kResetLinkId);
  textRegistry_.Bind(resetLink_, L"UI_SET_RESET");
  cancelAccentButton_ = new CUiAccentButton(this, wxID_CANCEL, L"IDCANCEL", textRegistry_, false);
  applyAccentButton_ = new CUiAccentButton(this, wxID_OK, L"UI_SET_APPLY", textRegistry_, true);
  const SettingsButtonBand band = LayoutSettingsButtons(
      client.GetWidth(), client.GetHeight(), 0, page_.visibleHeight, theme.ControlHeight(),
      theme.Metrics().Dpi(), applyAccentButton_->MeasureWidth(0),
      cancelAccentButton_->MeasureWidth(0), LabelTextWidth(*resetLink_, resetLink_->GetLabel()));
  resetLink_->SetSize(ToWx(band.resetLink));
  cancelAccentButton_->SetSize(ToWx(band.cancel));
  applyAccentButton_->SetSize(ToWx(band.apply));
}

void CUiSettingsDlg::UpdateScrollBar() {
  // The range is at least 1 for an empty page.
  const int range = std::max(rows_->ContentHeight(), 1);
  scrollBar_->SetScrollbar(scroll_->Position(), scroll_->PageHeight(), range, scroll_->PageHeight());
  scrollBar_->Show(scroll_->BarShown());
}

void CUiSettingsDlg::ScrollTo(int position) {
  // Does nothing before the page is built.
  if (scroll_ != nullptr) MoveRows(scroll_->ScrollTo(position));
}

void CUiSettingsDlg::MoveRows(int moved) {
  // A zero offset skips moving, but the bar is still updated and the panel repainted.
  if (moved != 0) {
    for (wxWindow* window : rowWindows_) window->Move(window->GetPosition() + wxPoint(0, moved));
  }
  UpdateScrollBar();
  pagePanel_->Refresh();
}

void CUiSettingsDlg::OnScroll(wxScrollEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLL_LINEUP) MoveRows(scroll_->LineUp());
  if (type == wxEVT_SCROLL_LINEDOWN) MoveRows(scroll_->LineDown());
  if (type == wxEVT_SCROLL_PAGEUP) MoveRows(scroll_->PageUp());
  if (type == wxEVT_SCROLL_PAGEDOWN) MoveRows(scroll_->PageDown());
  // Thumb events carry an absolute position, unlike the relative steps above.
  if (type == wxEVT_SCROLL_THUMBTRACK || type == wxEVT_SCROLL_THUMBRELEASE) {
    ScrollTo(event.GetPosition());
  }
}

void CUiSettingsDlg::Apply() {
  // The derived part runs before the built-in choices are written and saved.
  OnApplyExtra();
  SettingsChoices choices;
  choices.hasUpdatesBox = updatesBox_ != nullptr;
  // The null checks let Apply run before the rows exist.
  choices.updatesChecked = updatesBox_ != nullptr && updatesBox_->GetValue();
  choices.hasLanguageList = languageCombo_ != nullptr;
  choices.selectedLanguage = languageCombo_ != nullptr ? languageCombo_->GetSelection() : -1;
  choices.languages = languages_;
  ApplySettings(choices, target_);
  Finish(wxID_OK);
}

void CUiSettingsDlg::Finish(int code) {
  // EndModal needs a modal loop; a modeless dialog keeps its return code and hides.
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}

void CUiSettingsDlg::Reset() {
  OnResetExtra();
  // Reset enables updates and leaves the language list alone.
  if (updatesBox_ != nullptr) updatesBox_->SetValue(true);
}

void CUiSettingsDlg::OnPaintPage(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(pagePanel_);
  const wxSize size = pagePanel_->GetClientSize();
  UiFillAndFrame(dc, wxRect(size), kPageBackground, std::nullopt);
  PaintEditFrames(dc);
  dc.SetPen(wxPen(ToWx(kSeparatorLine)));
  for (const int line : separatorLines_) {
    // Separator positions are in content coordinates; lines scrolled out of the panel are skipped.
    const int y = line - scroll_->Position();
    if (y < 0 || y >= size.GetHeight()) continue;
    dc.DrawLine(page_.leftMargin, y, page_.leftMargin + page_.contentWidth, y);
  }
}

void CUiSettingsDlg::OnPaintBand(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  // The band runs from the page's visible height to the bottom of the client area.
  const wxRect band(0, page_.visibleHeight, size.GetWidth(), size.GetHeight() - page_.visibleHeight);
  UiFillAndFrame(dc, wxRect(size), kPageBackground, std::nullopt);
  UiFillAndFrame(dc, band, colors::kWhite, std::nullopt);
  dc.SetPen(wxPen(ToWx(kBandLine)));
  dc.DrawLine(0, page_.visibleHeight, size.GetWidth(), page_.visibleHeight);
}

void CUiSettingsDlg::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_ESCAPE) {
    Finish(wxID_CANCEL);
    return;
  }
  // Enter on one of the kit's buttons goes on to that button's own key handler, which clicks that
  // button instead of Apply.
  const bool onButton = dynamic_cast<UiOwnerDrawnButton*>(FindFocus()) != nullptr;
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !onButton) {
    Apply();
    return;
  }
  // Other keys, Tab included, go on to the focused control.
  event.Skip();
}

}  // namespace widget_kit
