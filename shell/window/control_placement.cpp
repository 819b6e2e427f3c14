#include "shell/window/control_placement.h"

#include <algorithm>

#include <wx/stattext.h>

void PlaceControl(wxWindow* window, const window_layout::Rect& rect) {
  if (window == nullptr) return;
  if (dynamic_cast<wxStaticText*>(window) != nullptr) {
    const int height = std::min(rect.height, window->GetBestSize().GetHeight());
    window->SetSize(rect.x, rect.y + (rect.height - height) / 2, rect.width, height);
    return;
  }
  window->SetSize(rect.x, rect.y, rect.width, rect.height);
}
