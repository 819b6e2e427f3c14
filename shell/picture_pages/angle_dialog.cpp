/*
 * Shows the free-rotation dialog over an AngleChoices copy of the settings. The angle edit is
 * bound to choices_.angle through a validator, while keep-size and the two lists are copied by
 * hand in the transfer overrides. OK validates, copies the controls back, and passes choices_ to
 * StoreAngleChoices inside a settings update before closing.
 */
#include "shell/picture_pages/angle_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "services/app_settings.h"
#include "services/locale_manager.h"
#include "shell/picture_pages/number_validator.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/page_texts.h"

using picture_pages::AngleChoices;

namespace {

// Looks up each entry's text in the current language in table order, so a list index stays equal
// to its table index.
template <std::size_t Count>
std::vector<std::wstring> EntryTexts(const std::array<picture_pages::ListEntry, Count>& entries) {
  std::vector<std::wstring> texts;
  for (const picture_pages::ListEntry& entry : entries) texts.push_back(LocaleManager::Instance().GetText(entry.textKey));
  return texts;
}

}  // namespace

CAngleDlg::CAngleDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, PageText(L"ROTATE")),
      choices_(picture_pages::AngleChoicesFrom(theSettings.Snapshot())) {
  CreateControls();
  // This must follow CreateControls because it writes into controls that have to exist already.
  TransferDataToWindow();
}

void CAngleDlg::CreateControls() {
  auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
  grid->Add(new wxStaticText(this, page_ids::kAngleLabel, PageText(L"IDC_STATIC_ANGLE")), 0,
            wxALIGN_CENTER_VERTICAL);
  // The validator reads and writes choices_.angle directly, limited to 0 through kMaxAngle.
  grid->Add(new wxTextCtrl(this, page_ids::kAngleEdit, wxString(), wxDefaultPosition,
                           FromDIP(wxSize(80, -1)), 0,
                           NumberValidator<double>(&choices_.angle, 0, AngleChoices::kMaxAngle)),
            0, wxEXPAND);
  grid->Add(new wxStaticText(this, page_ids::kInterpolationLabel, PageText(L"IDC_STATIC_INTERPOLATION")),
            0, wxALIGN_CENTER_VERTICAL);
  interpolation_ = new wxChoice(this, page_ids::kInterpolation);
  grid->Add(interpolation_, 0, wxEXPAND);
  grid->Add(new wxStaticText(this, page_ids::kOverflowLabel, PageText(L"IDC_STATIC_OWER_METHOD")), 0,
            wxALIGN_CENTER_VERTICAL);
  overflow_ = new wxChoice(this, page_ids::kOverflow);
  grid->Add(overflow_, 0, wxEXPAND);
  FillChoice(*interpolation_, EntryTexts(picture_pages::kAngleInterpolations));
  FillChoice(*overflow_, EntryTexts(picture_pages::kAngleOverflows));
  keepSize_ = new wxCheckBox(this, page_ids::kKeepSize, PageText(L"IDC_CHECK_KEEP_SIZE"));

  auto* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
  FindWindow(wxID_CANCEL)->SetLabel(PageText(L"IDCANCEL"));
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(grid, 0, wxALL | wxEXPAND, FromDIP(12));
  all->Add(keepSize_, 0, wxLEFT | wxRIGHT, FromDIP(12));
  all->Add(buttons, 0, wxALL | wxEXPAND, FromDIP(8));
  SetSizerAndFit(all);
  // The handler does not skip the event, so OnOK replaces the dialog's default OK handling.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

bool CAngleDlg::TransferDataFromWindow() {
  // A failed validation keeps the dialog open. The list selections go into choices_ as indices,
  // which are -1 when nothing is selected.
  if (!Validate() || !wxDialog::TransferDataFromWindow()) return false;
  choices_.keepSize = keepSize_->GetValue();
  choices_.interpolation = interpolation_->GetSelection();
  choices_.overflow = overflow_->GetSelection();
  return true;
}

bool CAngleDlg::TransferDataToWindow() {
  keepSize_->SetValue(choices_.keepSize);
  return wxDialog::TransferDataToWindow();
}

void CAngleDlg::OnOK() {
  if (!TransferDataFromWindow()) return;
  // Indices become stored codes only inside this update, through StoreAngleChoices.
  theSettings.Update([this](BatchSettings& s) { picture_pages::StoreAngleChoices(choices_, s); });
  EndDialog(wxID_OK);
}
