#include "shell/widget_kit/ui_list_colors.h"

namespace widget_kit {

UiRowColors UiListRowColors(bool selected, bool focused, long item) {
  if (selected && focused) return {colors::kWhite, colors::kAccent};
  if (selected) return {colors::kText, colors::kUnfocusedSelection};
  return {colors::kText, item % 2 != 0 ? colors::kOddRow : colors::kWhite};
}

}  // namespace widget_kit
