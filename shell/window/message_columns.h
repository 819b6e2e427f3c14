// The widths of the message list's six columns for the width the list has, so that they
// fit without a horizontal scroll bar.
#pragma once

#include <array>

#include "shell/window/message_row_text.h"

// The widths the date, size and attachment columns need for their longest texts.
struct FixedColumnWidths {
  int date = 120;
  int size = 80;
  int attachments = 80;
};

// The fixed columns get what they need; the sender and the recipients get a quarter of the
// rest each and the subject what remains, each at least kMinimumTextColumn. The widths add
// up to width whenever those minimums leave room.
inline constexpr int kMinimumTextColumn = 60;
std::array<int, kMessageColumnCount> FitMessageColumns(int width, const FixedColumnWidths& fixed);
