// The title of a file or folder chooser, made from the label of the control that opens it.
#pragma once

#include <string>

// The label without its mnemonic marks, a shortcut after a tab, and the trailing dots,
// ellipsis or colon that promise a dialog or a field: "&Open PST..." gives "Open PST".
std::wstring ChooserTitle(const std::wstring& label);
