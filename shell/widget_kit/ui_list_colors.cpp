/*
 * Picks list row colours and answers the list's custom-draw stages so each item is painted in
 * them.
 */
#include "shell/widget_kit/ui_list_colors.h"

namespace widget_kit {

UiRowColors UiListRowColors(bool selected, bool focused, long item) {
  if (selected && focused) return {colors::kWhite, colors::kAccent};
  if (selected) return {colors::kText, colors::kUnfocusedSelection};
  // The test is != 0, so negative odd indices also get the odd-row shade.
  return {colors::kText, item % 2 != 0 ? colors::kOddRow : colors::kWhite};
}

bool UiListCustomDraw(UiCustomDrawRecord& record, bool focused, long& result) {
  switch (record.stage) {
    case UiDrawStage::kPrePaint:
      // Without this answer the list sends no item pre-paint notifications.
      result = kDrawNotifyItems;
      return true;
    case UiDrawStage::kItemPrePaint:
      record.colors = UiListRowColors(record.selected, focused, record.item);
      result = kDrawNewFont;
      return true;
    case UiDrawStage::kOther:
      break;
  }
  return false;
}

}  // namespace widget_kit
