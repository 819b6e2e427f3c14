// The Canvas Size dialog: canvas on or off, its width and height, a standard-size list and
// the background colour; OK stores them in theSettings, which it does not save.
#pragma once

#include <wx/dialog.h>

#include "shell/picture_pages/canvas_dialog_model.h"

class wxCheckBox;
class wxChoice;
class wxSpinButton;
class wxBitmapButton;
class wxTextCtrl;

class CCanvasDlg : public wxDialog {
 public:
  explicit CCanvasDlg(wxWindow* parent);

  const picture_pages::CanvasChoices& choices() const { return choices_; }
  bool TransferDataFromWindow() override;
  bool TransferDataToWindow() override;
  // The colour dialog's result, as a click on the sample takes it.
  void SetColor(std::uint32_t colour);

 private:
  void CreateControls();
  void OnUseCanvas();
  void OnStandardSize();
  void OnPickColor();
  void OnOK();
  void UpdateSample();

  picture_pages::CanvasChoices choices_;
  wxCheckBox* useCanvas_ = nullptr;
  wxTextCtrl* width_ = nullptr;
  wxSpinButton* widthSpin_ = nullptr;
  wxTextCtrl* height_ = nullptr;
  wxSpinButton* heightSpin_ = nullptr;
  wxChoice* sizes_ = nullptr;
  wxBitmapButton* sample_ = nullptr;
};
