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

}  // namespace widget_kit
