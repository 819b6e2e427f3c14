// Moves a control onto a layout rectangle; a label is centred on the rectangle's height,
// since a static text cannot centre itself vertically.
#pragma once

#include <wx/window.h>

#include "shell/window/window_geometry.h"

void PlaceControl(wxWindow* window, const window_layout::Rect& rect);
