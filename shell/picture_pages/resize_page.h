// The Resize page: width and height with their units, the five option boxes, the size
// presets and the Canvas Size button, over ResizePageModel.
#pragma once

#include <functional>

#include <wx/panel.h>

#include "shell/picture_pages/resize_page_model.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class CPageResize : public wxPanel {
 public:
  // previewPicture: the size of the picture the main window's preview holds.
  // canvasClosed: runs after the canvas dialog, whatever its end (the main window reloads
  // its preview).
  CPageResize(wxWindow* parent, std::function<picture_pages::PictureSize()> previewPicture,
              std::function<void()> canvasClosed);

  picture_pages::ResizePageModel& model() { return model_; }
  // The texts of the labels, boxes and unit lists, and the preset list for the mode.
  void ApplyTexts();
  void SetTargetSizeMode(bool on);
  // The main window's saved values, into target-size mode when either unit is KB.
  void LoadSaved(const picture_pages::SavedResizeValues& saved);
  // Data exchange: the edits (0..10000, with the range message) and the boxes.
  bool TransferDataFromWindow() override;
  bool TransferDataToWindow() override;

 private:
  void CreateControls();
  void BindHandlers();
  // Shows the model's control states, its units and the preset list of its mode.
  void ShowStates();
  void FillPresets();
  void OnUnitChanged(bool width);
  void OnPresetChanged();
  void OnCanvasSize();

  picture_pages::ResizePageModel model_;
  std::function<void()> canvasClosed_;
  wxStaticText* widthLabel_ = nullptr;
  wxTextCtrl* widthEdit_ = nullptr;
  wxChoice* widthUnit_ = nullptr;
  wxStaticText* heightLabel_ = nullptr;
  wxTextCtrl* heightEdit_ = nullptr;
  wxChoice* heightUnit_ = nullptr;
  wxCheckBox* keepAspect_ = nullptr;
  wxCheckBox* heightPriority_ = nullptr;
  wxCheckBox* switchSides_ = nullptr;
  wxCheckBox* smartCrop_ = nullptr;
  wxCheckBox* doNotEnlarge_ = nullptr;
  wxButton* canvasButton_ = nullptr;
  wxChoice* presets_ = nullptr;
  bool targetPresetsShown_ = false;
};
