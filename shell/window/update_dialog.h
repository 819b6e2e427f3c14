// The update dialog: the offered version, Update and Cancel, and the choice to stop checking.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "shell/theme/color_ref.h"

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

// Whether the heading and the text are drawn in the brand blue: only when the theme's text
// colour has a red part below 128 (a light theme keeps the dialog's own colours).
bool UpdateTextsTakeBrandBlue(theme::ColorRef themeColour);

// UPDATE_INFO with every "%s" replaced by the version.
std::wstring UpdateInfoText(const std::wstring& format, const std::wstring& version);
