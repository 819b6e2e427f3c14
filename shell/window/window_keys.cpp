#include "shell/window/window_keys.h"

WindowKeyAction DecideWindowKey(WindowKey key, FocusedControl focus) {
  const bool editsText = focus == FocusedControl::kSearchField || focus == FocusedControl::kTextField;
  switch (key) {
    case WindowKey::kEscape:
      // The window never closes on Escape; an open drop-down of a field still may.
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
    case WindowKey::kOther:
      break;
  }
  return WindowKeyAction::kPassOn;
}
