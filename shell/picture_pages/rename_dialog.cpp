/*
 * Builds the rename dialog from a snapshot of theSettings. Each of its two rows pairs a check box
 * with an edit, for the prefix and the suffix, followed by a letter-case list and the OK and
 * Cancel row. The check boxes enable their edits. OK reads every control back into values_, writes
 * them into theSettings through StoreRename and then ends the dialog, and the settings change only
 * there.
 */
#include "shell/picture_pages/rename_dialog.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "shell/picture_pages/page_controls.h"

using namespace picture_pages;

CRenameDialog::CRenameDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, PageText(L"IDC_STATIC_RENAME")),
      values_(RenameFromSettings(theSettings.Snapshot())) {
  CreateControls();
  // Both boxes share EnableEdits, which reads both of them, so either change refreshes both edits.
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableEdits(); }, kUsePrefix);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableEdits(); }, kUseSuffix);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, kOk);
  // Run once after creation so the edits' enabled state matches the loaded check boxes before the
  // dialog is shown.
  EnableEdits();
  Fit();
  CentreOnParent();
}

void CRenameDialog::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* rows = new wxFlexGridSizer(2, kDialogGap, kDialogGap * 2);
  rows->AddGrowableCol(1);
  const auto affix = [this, rows](int boxId, const wchar_t* key, bool use, int editId, const std::wstring& text) {
    auto* box = new wxCheckBox(this, boxId, PageText(key));
    box->SetValue(use);
    rows->Add(box, 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(this, editId, text, wxDefaultPosition, wxSize(FromDIP(160), -1));
    // The same limit StoreRename cuts to, so typing stops at the settings field's capacity less
    // its terminator.
    edit->SetMaxLength(static_cast<unsigned long>(kNameAffixMaxUnits));
    rows->Add(edit, 1, wxEXPAND);
  };
  affix(kUsePrefix, L"IDC_CHECK_PREFIX", values_.usePrefix, kPrefix, values_.prefix);
  affix(kUseSuffix, L"IDC_CHECK_SUFFIX", values_.useSuffix, kSuffix, values_.suffix);
  rows->Add(new wxStaticText(this, kCaseLabel, PageText(L"IDC_STATIC_CASE")), 0, wxALIGN_CENTER_VERTICAL);
  auto* cases = new wxChoice(this, kCase);
  for (const wchar_t* key : kCaseModeKeys) cases->Append(PageText(key));
  // A caseMode of -1, meaning the settings held an unlisted case, leaves the list with nothing
  // selected.
  cases->SetSelection(values_.caseMode);
  rows->Add(cases, 1, wxEXPAND);
  top->Add(rows, 1, wxEXPAND | wxALL, kDialogGap * 2);

  AddOkCancelRow(*this, *top, kDialogGap * 2);
  SetSizer(top);
}

void CRenameDialog::EnableEdits() {
  FindControl<wxTextCtrl>(*this, kPrefix).Enable(FindControl<wxCheckBox>(*this, kUsePrefix).GetValue());
  FindControl<wxTextCtrl>(*this, kSuffix).Enable(FindControl<wxCheckBox>(*this, kUseSuffix).GetValue());
}

void CRenameDialog::OnOK() {
  values_.usePrefix = FindControl<wxCheckBox>(*this, kUsePrefix).GetValue();
  values_.useSuffix = FindControl<wxCheckBox>(*this, kUseSuffix).GetValue();
  values_.prefix = FindControl<wxTextCtrl>(*this, kPrefix).GetValue().ToStdWstring();
  values_.suffix = FindControl<wxTextCtrl>(*this, kSuffix).GetValue().ToStdWstring();
  // With nothing selected this reads -1 (wxNOT_FOUND), which StoreRename takes as keeping the
  // stored case.
  values_.caseMode = FindControl<wxChoice>(*this, kCase).GetSelection();
  theSettings.Update([this](BatchSettings& settings) { StoreRename(values_, settings); });
  EndModal(wxID_OK);
}
