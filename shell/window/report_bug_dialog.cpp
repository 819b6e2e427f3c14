/*
 * Builds the problem report's dialog in one vertical sizer, with texts from the language tables
 * and an English fallback for each, and reads the user's answers back from its controls. The OK
 * and Cancel buttons carry the standard ids, so the dialog's own handling ends ShowModal with
 * wxID_OK or wxID_CANCEL. The accessors read the controls' current values, and the controls are
 * children of the dialog.
 */
#include "shell/window/report_bug_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "services/locale_manager.h"

namespace {

constexpr int kReportBorder = 10;

}  // namespace

std::wstring GetTextOr(std::wstring_view key, std::wstring_view english) {
  const std::wstring& text = LocaleManager::Instance().GetText(key);
  // A lookup that comes back empty or equal to its key counts as a missing translation, so an
  // untranslated REPORTBUG_SEND gives "Send".
  if (text.empty() || text == key) return std::wstring(english);
  return text;
}

CReportBugDlg::CReportBugDlg(wxWindow* parent, bool afterCrash, bool hasDumps)
    : wxDialog(parent, wxID_ANY, GetTextOr(L"REPORTBUG_TITLE", L"Report a problem")) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  const std::wstring intro =
      afterCrash ? GetTextOr(L"REPORTBUG_INTRO_CRASH",
                             L"The program closed unexpectedly last time. Tell us what you were "
                             L"doing - it helps us fix it.")
                 : GetTextOr(L"REPORTBUG_INTRO", L"Describe the problem below and we will look into it.");
  auto* introLabel = new wxStaticText(this, wxID_ANY, intro);
  // Wrapping at 460 DIPs keeps the intro as wide as the note box.
  introLabel->Wrap(FromDIP(460));
  column->Add(introLabel, 0, wxALL, kReportBorder);
  column->Add(new wxStaticText(this, wxID_ANY, GetTextOr(L"REPORTBUG_WHAT", L"What happened:")), 0,
              wxLEFT | wxRIGHT, kReportBorder);
  note_ = new wxTextCtrl(this, kNoteBox, wxString(), wxDefaultPosition, FromDIP(wxSize(460, 90)),
                         wxTE_MULTILINE);
  // Proportion 1 makes the note the only row that grows when the dialog grows taller.
  column->Add(note_, 1, wxEXPAND | wxALL, kReportBorder);
  auto* emailRow = new wxBoxSizer(wxHORIZONTAL);
  emailRow->Add(new wxStaticText(this, wxID_ANY, GetTextOr(L"REPORTBUG_EMAIL", L"Your e-mail:")), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, kReportBorder);
  email_ = new wxTextCtrl(this, kEmailBox);
  emailRow->Add(email_, 1);
  column->Add(emailRow, 0, wxEXPAND | wxLEFT | wxRIGHT, kReportBorder);
  diagnostics_ = new wxCheckBox(
      this, kDiagnosticsBox,
      hasDumps ? GetTextOr(L"REPORTBUG_DIAG_DUMP", L"Send diagnostic log and crash report (recommended)")
               : GetTextOr(L"REPORTBUG_DIAG", L"Send diagnostic log (recommended)"));
  diagnostics_->SetValue(true);
  column->Add(diagnostics_, 0, wxALL, kReportBorder);
  auto* buttons = new wxStdDialogButtonSizer;
  auto* send = new wxButton(this, wxID_OK, GetTextOr(L"REPORTBUG_SEND", L"Send"));
  send->SetDefault();
  buttons->AddButton(send);
  buttons->AddButton(new wxButton(this, wxID_CANCEL, GetTextOr(L"IDCANCEL", L"Cancel")));
  // Realize places the added buttons in the platform's order, so it must come after every
  // AddButton.
  buttons->Realize();
  column->Add(buttons, 0, wxEXPAND | wxALL, kReportBorder);
  // The dialog takes the size that its content needs.
  SetSizerAndFit(column);
  CentreOnParent();
  // Focus goes to the note, so the user can start typing at once.
  note_->SetFocus();
}

std::wstring CReportBugDlg::Note() const { return note_->GetValue().ToStdWstring(); }
std::wstring CReportBugDlg::Email() const { return email_->GetValue().ToStdWstring(); }
bool CReportBugDlg::IncludeDiagnostics() const { return diagnostics_->GetValue(); }
