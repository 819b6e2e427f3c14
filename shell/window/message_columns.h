// The widths of the message list's six columns for the width the list has, so that they
// fit without a horizontal scroll bar.
#pragma once

#include <array>

#include "shell/window/message_row_text.h"

// The widths the date, size and attachment columns need for their longest texts, the width
// a subject wants (some forty characters), and the widths the titles of the subject, sender
// and recipients columns need (0: none beyond kMinimumTextColumn).
struct FixedColumnWidths {
  int date = 120;
  int size = 80;
  int attachments = 80;
  int subjectWanted = 300;
  int subjectTitle = 0;
  int fromTitle = 0;
  int toTitle = 0;
};

// The fixed columns get what they need; the subject then gets the width it wants, and at
// least half of the rest, before the sender and the recipients share what remains; each
// text column at least kMinimumTextColumn and the width of its title. The widths add up to
// width whenever those minimums leave room.
inline constexpr int kMinimumTextColumn = 60;
// What the sender and the recipients each want beside a subject of its wanted width.
inline constexpr int kWantedAddressColumn = 120;
// The width at which every column has what it needs or wants.
int WantedListWidth(const FixedColumnWidths& fixed);
std::array<int, kMessageColumnCount> FitMessageColumns(int width, const FixedColumnWidths& fixed);
