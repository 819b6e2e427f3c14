// The problem report's dialog: what happened, an e-mail address, and whether to send the
// diagnostic log and crash reports.
#pragma once

#include <string>
#include <string_view>

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

// The language's text of key unless it is empty or the key itself, else english.
std::wstring GetTextOr(std::wstring_view key, std::wstring_view english);

class CReportBugDlg : public wxDialog {
 public:
  static constexpr int kNoteBox = 201;
  static constexpr int kEmailBox = 202;
  static constexpr int kDiagnosticsBox = 203;

  CReportBugDlg(wxWindow* parent, bool afterCrash, bool hasDumps);

  std::wstring Note() const;
  std::wstring Email() const;
  bool IncludeDiagnostics() const;
  wxTextCtrl* NoteBox() const { return note_; }

 private:
  wxTextCtrl* note_ = nullptr;
  wxTextCtrl* email_ = nullptr;
  wxCheckBox* diagnostics_ = nullptr;
};
