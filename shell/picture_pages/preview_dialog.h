// The modal picture preview: a converted picture scaled into a window of its size (the
// whole screen when it is larger), closed by a click, Enter or Escape.
#pragma once

#include <wx/dialog.h>

#include "imagekit/image.h"

class CPreviewDlg : public wxDialog {
 public:
  static constexpr int kCanvasId = 80;

  // The caller keeps the picture alive while the dialog runs.
  CPreviewDlg(wxWindow* parent, const CxImage& picture);

  wxWindow& canvas() { return *canvas_; }
  const CxImage& picture() const { return picture_; }

 private:
  void FitCanvas();
  void OnPaintCanvas();

  const CxImage& picture_;
  wxWindow* canvas_ = nullptr;
};
