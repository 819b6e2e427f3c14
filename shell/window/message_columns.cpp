#include "shell/window/message_columns.h"

#include <algorithm>

int WantedListWidth(const FixedColumnWidths& fixed) {
  return fixed.date + fixed.size + fixed.attachments + fixed.subjectWanted + 2 * kWantedAddressColumn;
}

std::array<int, kMessageColumnCount> FitMessageColumns(int width, const FixedColumnWidths& fixed) {
  const int rest = std::max(0, width - fixed.date - fixed.size - fixed.attachments);
  const int subject =
      std::max(kMinimumTextColumn, std::min(std::max(rest / 2, fixed.subjectWanted),
                                            rest - 2 * kMinimumTextColumn));
  const int from = std::max(kMinimumTextColumn, (rest - subject) / 2);
  const int to = std::max(kMinimumTextColumn, rest - subject - from);
  std::array<int, kMessageColumnCount> widths{};
  widths[kColSubject] = subject;
  widths[kColFrom] = from;
  widths[kColTo] = to;
  widths[kColDate] = fixed.date;
  widths[kColSize] = fixed.size;
  widths[kColAttachments] = fixed.attachments;
  return widths;
}
