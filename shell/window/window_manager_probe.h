// Whether a window manager places the program's windows.
#pragma once

// True unless the display is an X server without a window manager: then nothing would
// maximize or decorate a window.
bool WindowManagerRuns();
