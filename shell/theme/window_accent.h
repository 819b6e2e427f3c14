// The compositor's accent behind a window.
#pragma once

#include "shell/theme/color_ref.h"

class wxWindow;

namespace theme {

// Asks the system library's window-composition call for an accent (state, colour, flags 2)
// behind window and answers the library's unload result. That library is not part of this
// desktop and cannot be loaded, so nothing changes and the answer is 0.
int SetWindowAccentPolicy(wxWindow* window, int accentState, ColorRef color);

}  // namespace theme
