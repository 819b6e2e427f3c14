// The Effects page: Grayscale and Normalize colours, each box flipping its setting in
// theSettings and redrawing the main window's preview.
#pragma once

#include <functional>

#include <wx/panel.h>

class wxCheckBox;

class CPageEffects : public wxPanel {
 public:
  CPageEffects(wxWindow* parent, std::function<void()> redrawPreview);

  void ApplyTexts();

 private:
  std::function<void()> redrawPreview_;
  wxCheckBox* grayscale_ = nullptr;
  wxCheckBox* normalize_ = nullptr;
};
