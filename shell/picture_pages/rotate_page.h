// The Rotate page: quarter turns, mirror, flip, the free-angle dialog and Auto Rotate,
// written into theSettings; each change redraws the main window's preview.
#pragma once

#include <functional>

#include <wx/panel.h>

#include "services/app_settings.h"

class wxCheckBox;

class CPageRoate : public wxPanel {
 public:
  CPageRoate(wxWindow* parent, std::function<void()> redrawPreview);

  // The Auto Rotate box's text.
  void ApplyTexts();

 private:
  void Change(void (*change)(BatchSettings&));
  void OnFreeAngle();
  void OnAutoRotate();

  std::function<void()> redrawPreview_;
  wxCheckBox* autoRotate_ = nullptr;
};
