/*
 * Decides which keys the main window answers itself before the focused control sees them, finds
 * the menu whose title marks a typed mnemonic letter, and works out the row a moving key lands on
 * in the message list. DecideWindowKey answers kMoveInList for the arrow, page, Home and End keys
 * in the message list, and RowAfterKey then gives the row to select. The three functions are pure
 * and share no state.
 */
#include "shell/window/window_keys.h"

#include <algorithm>
#include <cwctype>

WindowKeyAction DecideWindowKey(WindowKey key, FocusedControl focus) {
  // An open calendar answers every key itself, so this check comes before the switch, Escape
  // included.
  if (focus == FocusedControl::kOpenCalendar) return WindowKeyAction::kPassOn;
  // Only these four kinds of control keep Ctrl+A for their own text; the message list, the folder
  // tree and kOther do not.
  const bool editsText = focus == FocusedControl::kSearchField || focus == FocusedControl::kTextField ||
                         focus == FocusedControl::kPathList || focus == FocusedControl::kDateField;
  switch (key) {
    case WindowKey::kEscape:
      // The window never closes on Escape.
      return WindowKeyAction::kSwallow;
    case WindowKey::kCtrlA:
      // A field keeps Ctrl+A for its own text.
      return editsText ? WindowKeyAction::kPassOn : WindowKeyAction::kSelectAllRows;
    case WindowKey::kSpace:
      return focus == FocusedControl::kFolderTree ? WindowKeyAction::kToggleFolderCheck
                                                  : WindowKeyAction::kPassOn;
    case WindowKey::kEnter:
      return focus == FocusedControl::kSearchField ? WindowKeyAction::kApplySearch
                                                   : WindowKeyAction::kPassOn;
    case WindowKey::kTab:
    case WindowKey::kShiftTab:
      return focus == FocusedControl::kMessageList ? WindowKeyAction::kLeaveList
                                                   : WindowKeyAction::kPassOn;
    case WindowKey::kUp:
    case WindowKey::kDown:
    case WindowKey::kPageUp:
    case WindowKey::kPageDown:
      // The toolkit would put an entry of the list over a typed path; Alt+Down opens it.
      if (focus == FocusedControl::kPathList) return WindowKeyAction::kSwallow;
      // Outside the path list these four keys join Home and End: they move in the message list and
      // pass on everywhere else.
      [[fallthrough]];
    case WindowKey::kHome:
    case WindowKey::kEnd:
      return focus == FocusedControl::kMessageList ? WindowKeyAction::kMoveInList
                                                   : WindowKeyAction::kPassOn;
    case WindowKey::kOther:
      break;
  }
  // kOther, and any key the switch does not return for, reaches the focused control unchanged.
  return WindowKeyAction::kPassOn;
}

// Only the first ampersand of a title that is not doubled names its mnemonic, so "&File &Edit"
// answers F and never E.
int MenuWithMnemonic(const std::vector<std::wstring>& titles, wchar_t letter) {
  // Both the wanted letter and the marked one are lowered with towlower, so 'F' and 'f' both find
  // "&File".
  const wchar_t wanted = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(letter)));
  for (std::size_t index = 0; index < titles.size(); ++index) {
    const std::wstring& title = titles[index];
    // "&&" is a plain ampersand.
    for (std::size_t at = title.find(L'&'); at != std::wstring::npos && at + 1 < title.size();
         at = title.find(L'&', at + 2)) {
      // A doubled ampersand is stepped over whole by the search from at + 2, so in "A&&B &Cut" the
      // search goes on to "&C"; a lone ampersand at the very end of a title ends the loop and
      // marks nothing.
      if (title[at + 1] == L'&') continue;
      if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(title[at + 1]))) == wanted) {
        return static_cast<int>(index);
      }
      // A title whose real mnemonic is another letter is given up here and the next title is
      // tried.
      break;
    }
  }
  // Also -1 for an empty list of titles.
  return -1;
}

long RowAfterKey(WindowKey key, long current, long count, long perPage, bool anySelected) {
  // A count of zero or less has no row to land on.
  if (count <= 0) return -1;
  // A current row outside 0..count-1, -1 included, leads to the first row whatever the key.
  if (current < 0 || current >= count) return 0;
  // Only Up and Down stay put here; page keys, Home and End still move even when nothing is
  // selected.
  if (!anySelected && (key == WindowKey::kUp || key == WindowKey::kDown)) return current;
  // A page moves one row less than perPage, but at least one row: with perPage 10, PageDown from
  // row 3 gives row 12; with perPage 0, 1 or 2 it moves one row.
  const long page = std::max(1L, perPage - 1);
  long row = current;
  switch (key) {
    case WindowKey::kUp:
      row = current - 1;
      break;
    case WindowKey::kDown:
      row = current + 1;
      break;
    case WindowKey::kPageUp:
      row = current - page;
      break;
    case WindowKey::kPageDown:
      row = current + page;
      break;
    case WindowKey::kHome:
      row = 0;
      break;
    case WindowKey::kEnd:
      row = count - 1;
      break;
    default:
      break;
  }
  // Keeps the row inside the list: in 20 rows, PageDown from row 15 with a page of 9 gives 24,
  // clamped to 19, and Up from row 0 stays at 0.
  return std::clamp(row, 0L, count - 1);
}
