/*
 * Splits the message list's width among its six columns: the date, size and attachment columns
 * take their fixed widths, the subject takes its share of the rest, and the sender and recipients
 * split what remains, each text column held to its least width.
 */
#include "shell/window/message_columns.h"

#include <algorithm>

namespace {

int LeastTextColumn(int titleWidth) { return std::max(kMinimumTextColumn, titleWidth); }

}  // namespace

int WantedListWidth(const FixedColumnWidths& fixed) {
  return fixed.date + fixed.size + fixed.attachments +
         std::max(fixed.subjectWanted, fixed.subjectTitle) +
         std::max(kWantedAddressColumn, fixed.fromTitle) + std::max(kWantedAddressColumn, fixed.toTitle);
}

std::array<int, kMessageColumnCount> FitMessageColumns(int width, const FixedColumnWidths& fixed) {
  // Clamped at 0 so that a list narrower than its fixed columns leaves no negative room for the
  // text columns.
  const int rest = std::max(0, width - fixed.date - fixed.size - fixed.attachments);
  const int leastFrom = LeastTextColumn(fixed.fromTitle);
  const int leastTo = LeastTextColumn(fixed.toTitle);
  // With the default widths and a width of 1000: rest is 720, the subject gets max(60,
  // min(max(360, 300), 600)) = 360, and the sender and recipients get 180 each. With a width of
  // 300, rest is 20 and each text column still takes 60, so the widths add up to more than width.
  const int subject =
      std::max(LeastTextColumn(fixed.subjectTitle),
               std::min(std::max(rest / 2, fixed.subjectWanted), rest - leastFrom - leastTo));
  // The sender and the recipients halve what is left, each keeping its least width.
  const int shared = rest - subject;
  const int from = std::max(leastFrom, std::min(shared / 2, shared - leastTo));
  const int to = std::max(leastTo, shared - from);
  std::array<int, kMessageColumnCount> widths{};
  widths[kColSubject] = subject;
  widths[kColFrom] = from;
  widths[kColTo] = to;
  widths[kColDate] = fixed.date;
  widths[kColSize] = fixed.size;
  widths[kColAttachments] = fixed.attachments;
  return widths;
}
