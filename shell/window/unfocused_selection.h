// Text fields show their selection only while they hold the focus: the toolkit's theme paints
// a left field's selection as if it still had the keyboard.
#pragma once

// Adds the rule to the toolkit's style for the whole screen; once is enough. False when the
// toolkit's entry points are missing.
bool HideUnfocusedSelection();
