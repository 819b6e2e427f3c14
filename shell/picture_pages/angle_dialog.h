// The free-rotation dialog: angle, interpolation, overflow method and keep-size; OK stores
// them in theSettings, which it does not save.
#pragma once

#include <wx/dialog.h>

#include "shell/picture_pages/angle_dialog_model.h"

class wxCheckBox;
class wxChoice;

class CAngleDlg : public wxDialog {
 public:
  explicit CAngleDlg(wxWindow* parent);

  bool TransferDataFromWindow() override;
  bool TransferDataToWindow() override;

 private:
  void CreateControls();
  void OnOK();

  picture_pages::AngleChoices choices_;
  wxChoice* interpolation_ = nullptr;
  wxChoice* overflow_ = nullptr;
  wxCheckBox* keepSize_ = nullptr;
};
