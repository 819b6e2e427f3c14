// The order in which Tab walks the main window's controls: the way the eye reads the
// window, row by row from the left: the folder tree and the message list, the row of Open
// and the filters below them, the extraction options, then the bottom row with Start. The
// preview is left out: a page would keep Tab to itself.
#pragma once

#include <vector>

// Control ids in Tab order; controls that are hidden or disabled are passed over.
const std::vector<int>& MainWindowTabOrder();
