// The menu bar's keyboard entry through the toolkit, for a key that a control of the window
// kept before the toolkit's own menu-bar key handling saw it.
#pragma once

class wxMenuBar;

// Opens the bar's first menu as typing its mnemonic does: the bar takes the keyboard, its
// first title is selected and its menu shown. False when the toolkit's entry points or the
// bar's titles are missing.
bool OpenFirstMenuByKeyboard(wxMenuBar& bar);
// Opens the bar's menu at index (counting the shown titles) in the same way.
bool OpenMenuByKeyboard(wxMenuBar& bar, int index);
