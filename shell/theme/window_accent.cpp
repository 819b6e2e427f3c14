/*
 * Answers 0 and leaves the window untouched for any state or colour.
 */
#include "shell/theme/window_accent.h"

namespace theme {

int SetWindowAccentPolicy(wxWindow*, int, ColorRef) { return 0; }

}  // namespace theme
