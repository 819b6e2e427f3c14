// The update dialog: the offered version, Update and Cancel, and the choice to stop checking.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxCheckBox;

class CDlgUpdate : public wxDialog {
 public:
  static constexpr int kUpdateButton = 7;

  CDlgUpdate(const std::wstring& versionText, wxWindow* parent);

  wxCheckBox* DontCheckBox() const { return dontCheckBox_; }

 private:
  // Either button: a ticked box switches the automatic check off first.
  void Finish(int code);

  wxCheckBox* dontCheckBox_ = nullptr;
};

// UPDATE_INFO with every "%s" replaced by the version.
std::wstring UpdateInfoText(const std::wstring& format, const std::wstring& version);
