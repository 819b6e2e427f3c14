#include "shell/window/control_placement.h"

#include <algorithm>

#include <wx/stattext.h>

void PlaceControl(wxWindow* window, const window_layout::Rect& rect) {
  if (window == nullptr) return;
  // A window smaller than its layout gives rows no room: they shrink to nothing, not below.
  const int width = std::max(rect.width, 0);
  const int boxHeight = std::max(rect.height, 0);
  if (dynamic_cast<wxStaticText*>(window) != nullptr) {
    const int height = std::min(boxHeight, window->GetBestSize().GetHeight());
    window->SetSize(rect.x, rect.y + (boxHeight - height) / 2, width, height);
    return;
  }
  window->SetSize(rect.x, rect.y, width, boxHeight);
}
