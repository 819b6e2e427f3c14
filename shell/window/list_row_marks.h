// Marks every row of a list, or clears every row's mark, at once. A virtual list does so
// without an event per row and tells nobody by itself: it then gets one selection (or
// deselection) event of row -1. Nothing happens, and nothing is told, when nothing changes.
#pragma once

#include <wx/listctrl.h>

void MarkAllRows(wxListView& list);
void UnmarkAllRows(wxListView& list);
