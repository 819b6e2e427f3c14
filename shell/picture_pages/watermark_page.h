// One page of the watermark sheet: the text watermark's or the logo's controls over
// WatermarkPageModel, and a preview of the main window's current picture drawn with every
// picture setting, the watermarks included.
#pragma once

#include <filesystem>
#include <memory>

#include <wx/panel.h>

#include "shell/picture_pages/watermark_page_model.h"

class CDIBStatic;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

class CWatermarkPage : public wxPanel {
 public:
  // Edits theSettings' text watermark when isTextPage, else its logo watermark.
  CWatermarkPage(wxWindow* parent, bool isTextPage, std::filesystem::path currentPicture);

  // Fills the controls from the record and loads the previews; once, when first shown.
  void InitialiseOnce();
  const picture_pages::WatermarkPageModel& model() const { return model_; }
  CDIBStatic& preview() { return *preview_; }
  CDIBStatic& logo() { return *logo_; }
  bool TransferDataFromWindow() override;
  bool TransferDataToWindow() override;

  // The dialogs' results, as the Font, colour and picture buttons take them.
  void TakeFont(const wxFont& font, const wxColour& colour);
  void TakeBackgroundColor(const wxColour& colour);
  void TakeImagePath(const std::filesystem::path& path);

 private:
  void CreateControls();
  wxSizer* CreateTextControls();
  wxSizer* CreatePositionControls();
  void BindHandlers();
  void ApplyTexts();
  void ShowForPage();
  void Redraw();
  void ApplyImagePath(bool taken);
  void UpdateColorSwatch();
  void OnFont();
  void OnPickBackgroundColor();
  void OnPickImage();
  void OnAlign(std::int32_t align);

  picture_pages::WatermarkPageModel model_;
  std::filesystem::path currentPicture_;
  std::int32_t offsetX_ = 0;
  std::int32_t offsetY_ = 0;
  bool initialised_ = false;
  CDIBStatic* preview_ = nullptr;
  CDIBStatic* logo_ = nullptr;
  wxTextCtrl* text_ = nullptr;
  wxButton* font_ = nullptr;
  wxStaticText* fontLabel_ = nullptr;
  wxCheckBox* backgroundBox_ = nullptr;
  wxBitmapButton* swatch_ = nullptr;
  wxButton* logoImage_ = nullptr;
  wxSlider* transparency_ = nullptr;
  wxTextCtrl* transparencyValue_ = nullptr;
  wxChoice* position_ = nullptr;
  wxButton* clear_ = nullptr;
};
