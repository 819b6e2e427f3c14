// The widths the main window's buttons need to show their texts whole.
#pragma once

#include <map>

#include <wx/window.h>

// By control id, for the buttons of the content's two button rows that exist: each button's
// best width for its text; Start's for the longer of "Start" and "Stop", so that it keeps its
// width while an export runs.
std::map<int, int> ButtonWidthNeeds(const wxWindow& content);
