// Tips the toolkit shows over parts of a window, each bound to the rectangle it describes: once
// the pointer leaves that rectangle the tip goes, and the next one opens beside the pointer.
#pragma once

#include <functional>
#include <optional>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

// A tip's text and the rectangle of the window's client area it belongs to.
struct AreaTip {
  wxString text;
  wxRect area;
};

// The tip at a point of the client area; with no point, the tip of what the keyboard is on.
using AreaTipLookup = std::function<std::optional<AreaTip>(std::optional<wxPoint> clientPoint)>;

// From now on the toolkit asks lookup for the window's tips, for as long as the window lives.
// False where the toolkit's entry points are missing.
bool ShowAreaTips(wxWindow& window, AreaTipLookup lookup);

// Asks again for the tip under the pointer: a shown tip that no longer holds goes.
void RefreshAreaTips(wxWindow& window);
