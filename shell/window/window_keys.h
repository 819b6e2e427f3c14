// What the main window does with a key before the focused control gets it: the keys that
// the window itself answers, decided from the key and the kind of control with the focus.
#pragma once

#include <string>
#include <vector>

enum class WindowKey {
  kEscape, kSpace, kEnter, kCtrlA, kTab, kShiftTab,
  kUp, kDown, kPageUp, kPageDown, kHome, kEnd,
  kOther,
};

enum class FocusedControl {
  kSearchField,  // the filter row's search text
  kTextField,    // any other field that edits text, the destination included
  kPathList,     // the destination: a path typed or taken from its drop-down list
  kDateField,    // a date field's text, its calendar closed
  kOpenCalendar, // a date field's calendar, open: it answers its keys itself
  kMessageList,
  kFolderTree,
  kOther,
};

enum class WindowKeyAction {
  kPassOn,             // the focused control handles the key as usual
  kSwallow,            // nothing happens
  kSelectAllRows,      // every message row is selected; the key goes no further
  kToggleFolderCheck,  // the selected folder's check box flips
  kApplySearch,        // the filters are applied, as with Apply
  kMoveInList,         // the list's selection moves to RowAfterKey
  kLeaveList,          // the focus goes on to the next (or previous) control
};

WindowKeyAction DecideWindowKey(WindowKey key, FocusedControl focus);

// The index of the menu whose title marks letter as its mnemonic ("&File" for F or f);
// -1 when none does.
int MenuWithMnemonic(const std::vector<std::wstring>& titles, wchar_t letter);

// The row a moving key leads to from current in a list of count rows showing perPage at a
// time; -1 for an empty list. Without a current row every key leads to the first row; in a
// list where nothing is selected yet, Up and Down select the current row itself.
long RowAfterKey(WindowKey key, long current, long count, long perPage, bool anySelected = true);
