/*
 * Builds and runs the Options dialog. The constructor snapshots theSettings into an OptionsValues
 * model, lists the languages, creates three columns of controls, shows the model in them and binds
 * the handlers. The slider keeps values_.quality current as it moves. OK reads the DPI edits and
 * the other controls back into values_ and stores them inside a theSettings update. It then
 * applies the language outside that update, records a changed locale, saves and closes. Controls
 * are found again by id through FindControl rather than kept as members, and nothing reaches
 * theSettings before OK.
 */
#include "shell/picture_pages/options_dialog.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcscreen.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "services/locale_manager.h"
#include "shell/picture_pages/page_controls.h"

using namespace picture_pages;

namespace {

// Radio buttons of one group: the first starts the group.
void AddRadios(wxWindow* parent, wxSizer& sizer, std::initializer_list<std::pair<int, const wchar_t*>> radios) {
  // Only the first button carries wxRB_GROUP, so each call opens a new group of its own.
  bool first = true;
  for (const auto& [id, key] : radios) {
    sizer.Add(new wxRadioButton(parent, id, PageText(key), wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0),
              0, wxALL, kDialogGap / 2);
    first = false;
  }
}

wxStaticBoxSizer* Group(wxWindow* parent, int id, const wchar_t* key) {
  return new wxStaticBoxSizer(new wxStaticBox(parent, id, PageText(key)), wxVERTICAL);
}

// The width of the list's widest entry, as the list draws it.
int WidestEntry(const wxChoice& list) {
  int widest = 0;
  // GetTextExtent measures with the list's own font; an empty list gives 0.
  for (unsigned i = 0; i < list.GetCount(); ++i) widest = std::max(widest, list.GetTextExtent(list.GetString(i)).x);
  return widest;
}

// The checked radio's place in its group of ids.
int CheckedIndex(wxWindow& dialog, std::initializer_list<int> ids) {
  int index = 0;
  for (int id : ids) {
    if (FindControl<wxRadioButton>(dialog, id).GetValue()) return index;
    ++index;
  }
  // With no radio checked, the first one, index 0, is reported, matching the model's default of
  // LZW or not interlaced.
  return 0;
}

}  // namespace

COptionsDlg::COptionsDlg(wxWindow* parent, std::function<void()> reapplyTexts)
    : wxDialog(parent, wxID_ANY, PageText(L"IDC_OPTIONS")), reapplyTexts_(std::move(reapplyTexts)) {
  // One snapshot feeds both the model values and the stored locale, so the two agree.
  const BatchSettings settings = theSettings.Snapshot();
  values_ = OptionsFromSettings(settings);
  // ListLanguages switches the manager's current language while reading names and leaves the
  // stored locale's language (or en) current, so the controls created next get texts in the
  // language in use.
  languages_ = ListLanguages(LocaleManager::Instance(), settings.locale);
  // The controls must exist before ShowValues, which finds them by id.
  CreateControls();
  ShowValues();
  // kOk is the id AddOkCancelRow gives the OK button (1). OnOK ends the dialog itself, and only
  // when both DPI numbers are valid.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, kOk);
  Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnQualitySlider(); }, kQualitySlider);
  Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowWholeLanguageName(); }, kLanguage);
  // This handler does not call Skip, so LayoutWhole takes the place of the default sizer layout on
  // each resize.
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayoutWhole(); });
  // Fit sizes the dialog to the sizer's minimum first, so the centring uses the final size.
  Fit();
  CentreOnParent();
  // Shown the first time, the window manager may place the dialog at the screen's corner
  // whatever was asked before: it is centred again once it is shown.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    // Skip lets other show handlers run. CallAfter defers the centring until the show has been
    // processed.
    if (event.IsShown()) CallAfter([this] { CentreOnParent(); });
  });
}

void COptionsDlg::LayoutWhole() {
  // Before the window manager has told the size of its frame, the toolkit may take the frame
  // out of the fitted size: the controls keep their least sizes and the dialog grows back
  // once the frame is known, never squeezing a control.
  const wxSize least = GetSizer()->CalcMin();
  const wxSize client = GetClientSize();
  // For example, a least size of 600x400 in a client of 580x400 lays the sizer out at 600x400 and
  // then asks once for a 600x400 client.
  GetSizer()->SetDimension(wxPoint(), wxSize(std::max(client.x, least.x), std::max(client.y, least.y)));
  if (client.x >= least.x && client.y >= least.y) return;
  // The growth is deferred out of the size event. Once the client is large enough, the next size
  // event returns at the check above.
  CallAfter([this] { SetClientSize(GetSizer()->CalcMin()); });
}

void COptionsDlg::CreateControls() {
  // Three columns, so that the dialog fits a small screen at twice the scale.
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  // Each column has proportion 1, so extra width is shared equally. The doubled gap goes to the
  // right of the first two columns only.
  columns->Add(CreateGeneralColumn(), 1, wxEXPAND | wxRIGHT, kDialogGap * 2);
  columns->Add(CreateJpegGroup(), 1, wxEXPAND | wxRIGHT, kDialogGap * 2);
  columns->Add(CreateGifAndPngGroups(), 1, wxEXPAND);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(columns, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kDialogGap * 2);
  // Adds OK and Cancel with ids 1 and 2, makes them the affirmative and escape ids, and makes
  // Enter press OK.
  AddOkCancelRow(*this, *top, kDialogGap * 2);
  SetSizer(top);
}

wxSizer* COptionsDlg::CreateGeneralColumn() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  // Each control gets its label above it, with half a gap between them and a full gap below.
  const auto labelled = [this, column](int labelId, const wchar_t* key, wxWindow* control) {
    column->Add(new wxStaticText(this, labelId, PageText(key)), 0, wxBOTTOM, kDialogGap / 2);
    column->Add(control, 0, wxEXPAND | wxBOTTOM, kDialogGap);
  };
  auto* language = new wxChoice(this, kLanguage);
  labelled(kLanguageLabel, L"STATIC_LANGUAGE", language);
  auto* interpolation = new wxChoice(this, kInterpolation);
  // Entries are appended in index order, so selection i is the model's interpolationIndex i, which
  // the model maps to the kit's code i + 1.
  for (int i = 0; i < kInterpolationCount; ++i) interpolation->Append(PageText(InterpolationKey(i).c_str()));
  labelled(kInterpolationLabel, L"IDC_STATIC_INTERPOLATION", interpolation);
  // This runs after the interpolation list is filled, because that list's widest entry sets the
  // width the language names are shortened to.
  FillLanguageList(*language, WidestEntry(*interpolation));
  for (const auto& [labelId, id, key] : {std::tuple{kXDpiLabel, kXDpi, L"IDC_STATIC_XDPI"},
                                         std::tuple{kYDpiLabel, kYDpi, L"IDC_STATIC_YDPI"}}) {
    // The 1 to 5000 range is enforced by ReadNumber on OK, not by this validator.
    labelled(labelId, key, new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                          wxTextValidator(wxFILTER_DIGITS)));
  }
  wxStaticBoxSizer* tiff = Group(this, kTiffGroup, L"IDC_STATIC_TIFF");
  auto* tiffList = new wxChoice(tiff->GetStaticBox(), kTiff);
  for (const TiffCompressionEntry& entry : TiffCompressions()) {
    // Entries flagged key are language keys to translate; the others, such as LZW, are shown as
    // written.
    tiffList->Append(entry.key ? PageText(entry.text) : wxString(entry.text));
  }
  tiff->Add(tiffList, 0, wxEXPAND | wxALL, kDialogGap / 2);
  column->Add(tiff, 0, wxEXPAND);
  return column;
}

void COptionsDlg::FillLanguageList(wxChoice& list, int width) {
  // A screen DC with the list's font measures names as the list will draw them.
  wxScreenDC dc;
  dc.SetFont(list.GetFont());
  for (const std::wstring& name : languages_.names) {
    // With a width of 120 pixels, a 90-pixel name stays whole and a 150-pixel one is cut at its
    // end with an ellipsis. Entries keep their indexes, so entry i still matches
    // languages_.names[i].
    list.Append(dc.GetTextExtent(name).x <= width ? wxString(name) : wxControl::Ellipsize(name, dc, wxELLIPSIZE_END, width));
  }
}

void COptionsDlg::ShowWholeLanguageName() {
  auto& list = FindControl<wxChoice>(*this, kLanguage);
  const int chosen = list.GetSelection();
  // A shortened entry is detected by comparing the shown text with the full name at the same
  // index. No selection, or one past the names, counts as whole.
  const bool shortened = chosen >= 0 && static_cast<std::size_t>(chosen) < languages_.names.size() &&
                         list.GetString(static_cast<unsigned>(chosen)) != languages_.names[static_cast<std::size_t>(chosen)];
  if (shortened) {
    list.SetToolTip(languages_.names[static_cast<std::size_t>(chosen)]);
  } else {
    list.UnsetToolTip();
  }
}

wxSizer* COptionsDlg::CreateJpegGroup() {
  wxStaticBoxSizer* jpeg = Group(this, kJpegGroup, L"IDC_STATIC_JPEG");
  wxWindow* box = jpeg->GetStaticBox();
  jpeg->Add(new wxStaticText(box, kQualityLabel, PageText(L"IDC_JPEG_QUALITY")), 0, wxALL, kDialogGap / 2);
  auto* quality = new wxTextCtrl(box, kQuality);
  quality->Disable();  // the track bar is the only way to change the quality
  jpeg->Add(quality, 0, wxEXPAND | wxALL, kDialogGap / 2);
  jpeg->Add(new wxSlider(box, kQualitySlider, 1, 1, 100), 0, wxEXPAND | wxALL, kDialogGap / 2);
  AddRadios(box, *jpeg, {{kBaseline, L"IDC_RADIO_BASE"}, {kProgressive, L"IDC_RADIO_PRO"}});
  jpeg->Add(new wxCheckBox(box, kOptimize, PageText(L"IDC_OPTIMIZE")), 0, wxALL, kDialogGap / 2);
  return jpeg;
}

wxSizer* COptionsDlg::CreateGifAndPngGroups() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* gif = Group(this, kGifGroup, L"IDC_STATIC_GIF");
  AddRadios(gif->GetStaticBox(), *gif, {{kGifLzw, L"IDC_RADIO9"}, {kGifNone, L"IDC_RADIO10"}, {kGifRle, L"IDC_RADIO11"}});
  column->Add(gif, 0, wxEXPAND | wxBOTTOM, kDialogGap);
  wxStaticBoxSizer* png = Group(this, kPngGroup, L"IDC_STATIC_PNG");
  AddRadios(png->GetStaticBox(), *png, {{kPngPlain, L"IDC_RADIO12"}, {kPngInterlaced, L"IDC_RADIO13"}});
  column->Add(png, 0, wxEXPAND);
  return column;
}

void COptionsDlg::ShowValues() {
  auto& tiff = FindControl<wxChoice>(*this, kTiff);
  // A tiffIndex of -1, meaning the stored code matched no entry, leaves the list without a
  // selection.
  tiff.SetSelection(values_.tiffIndex);
  // gifChoice 1 picks None and 2 picks RLE; any other value shows LZW.
  FindControl<wxRadioButton>(*this, values_.gifChoice == 1 ? kGifNone : values_.gifChoice == 2 ? kGifRle : kGifLzw).SetValue(true);
  FindControl<wxRadioButton>(*this, values_.pngChoice == 1 ? kPngInterlaced : kPngPlain).SetValue(true);
  FindControl<wxRadioButton>(*this, values_.progressive ? kProgressive : kBaseline).SetValue(true);
  FindControl<wxCheckBox>(*this, kOptimize).SetValue(values_.optimize);
  FindControl<wxTextCtrl>(*this, kQuality).ChangeValue(std::to_wstring(values_.quality));
  // The edit shows the exact stored quality while the slider is clamped to 1..100. For example,
  // 150 shows as 150 beside a slider at 100, and the model keeps 150 unless the slider is moved.
  FindControl<wxSlider>(*this, kQualitySlider).SetValue(static_cast<int>(std::clamp(values_.quality, 1u, 100u)));
  FindControl<wxTextCtrl>(*this, kXDpi).ChangeValue(std::to_wstring(values_.xDpi));
  FindControl<wxTextCtrl>(*this, kYDpi).ChangeValue(std::to_wstring(values_.yDpi));
  // An interpolation index outside the 18 entries leaves no selection, and OnOK then keeps the
  // stored code.
  const bool listed = values_.interpolationIndex >= 0 && values_.interpolationIndex < kInterpolationCount;
  FindControl<wxChoice>(*this, kInterpolation).SetSelection(listed ? values_.interpolationIndex : wxNOT_FOUND);
  // indexAtOpen is 0 when no language's name equals the stored locale, so the first language is
  // shown in that case.
  FindControl<wxChoice>(*this, kLanguage).SetSelection(languages_.names.empty() ? wxNOT_FOUND : languages_.indexAtOpen);
  // Sets the tooltip for the initial selection; after this it runs on each choice event.
  ShowWholeLanguageName();
}

void COptionsDlg::OnQualitySlider() {
  // The slider is the only way to change quality here, so the model is updated at once instead of
  // in OnOK.
  values_.quality = static_cast<unsigned>(FindControl<wxSlider>(*this, kQualitySlider).GetValue());
  FindControl<wxTextCtrl>(*this, kQuality).ChangeValue(std::to_wstring(values_.quality));
}

bool COptionsDlg::ReadNumber(int id, unsigned& value) {
  auto& edit = FindControl<wxTextCtrl>(*this, id);
  // Both DPI edits share the range kMinDpi to kMaxDpi; id only selects which edit is read and
  // focused.
  const auto number = ParseNumberInRange(edit.GetValue().ToStdWstring(), kMinDpi, kMaxDpi);
  if (number) {
    value = *number;
    return true;
  }
  wxMessageBox(NumberRangeMessage(kMinDpi, kMaxDpi), GetTitle(), wxOK | wxICON_EXCLAMATION, this);
  edit.SetFocus();
  // Selecting the whole text lets the number be retyped at once.
  edit.SelectAll();
  return false;
}

void COptionsDlg::OnOK() {
  // A failed X check stops before Y is read. A valid X is already written to values_.xDpi even if
  // Y then fails, and the dialog stays open.
  if (!ReadNumber(kXDpi, values_.xDpi) || !ReadNumber(kYDpi, values_.yDpi)) return;
  // GetSelection gives wxNOT_FOUND (-1) when no entry is chosen, and StoreOptions then keeps the
  // stored TIFF code.
  values_.tiffIndex = FindControl<wxChoice>(*this, kTiff).GetSelection();
  values_.gifChoice = CheckedIndex(*this, {kGifLzw, kGifNone, kGifRle});
  values_.pngChoice = CheckedIndex(*this, {kPngPlain, kPngInterlaced});
  values_.progressive = FindControl<wxRadioButton>(*this, kProgressive).GetValue();
  values_.optimize = FindControl<wxCheckBox>(*this, kOptimize).GetValue();
  const int interpolation = FindControl<wxChoice>(*this, kInterpolation).GetSelection();
  // With no entry selected, the index read at open is kept.
  if (interpolation != wxNOT_FOUND) values_.interpolationIndex = interpolation;
  theSettings.Update([this](BatchSettings& settings) { StoreOptions(values_, settings); });
  // Outside the settings' lock: re-applying the texts reads the settings.
  const auto locale = ApplyLanguageChoice(LocaleManager::Instance(), languages_,
                                          FindControl<wxChoice>(*this, kLanguage).GetSelection(), reapplyTexts_);
  // Only a changed language yields a locale; choosing the language shown at open records nothing.
  if (locale) theSettings.Update([&locale](BatchSettings& settings) { settings.locale = *locale; });
  // Save runs on every OK, including when only the codec options changed.
  theSettings.Save();
  EndModal(wxID_OK);
}
