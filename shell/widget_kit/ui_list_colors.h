// Row colours of a list drawn in the kit's look.
#pragma once

#include "shell/widget_kit/ui_colors.h"

namespace widget_kit {

struct UiRowColors {
  UiColor text;
  UiColor background;
  bool operator==(const UiRowColors&) const = default;
};

// Selected and focused: white on accent; selected: dark text on the unfocused selection;
// otherwise white even rows and light grey odd rows.
UiRowColors UiListRowColors(bool selected, bool focused, long item);

// One custom-draw notification of a list: its stage, the item and its selection, and the
// colours the item is drawn in.
enum class UiDrawStage { kPrePaint, kItemPrePaint, kOther };
struct UiCustomDrawRecord {
  UiDrawStage stage = UiDrawStage::kOther;
  long item = 0;
  bool selected = false;
  UiRowColors colors{};
};
// The answers to a custom-draw notification.
inline constexpr long kDrawDefault = 0x0;
inline constexpr long kDrawNewFont = 0x2;       // the item's font or colours were changed
inline constexpr long kDrawNotifyItems = 0x20;  // ask for each item's notification

// Pre-paint asks for the items' notifications; an item's pre-paint takes UiListRowColors and
// answers kDrawNewFont. False (result untouched) for any other stage.
bool UiListCustomDraw(UiCustomDrawRecord& record, bool focused, long& result);

}  // namespace widget_kit
