// Which date range filters the message list: the range the two date fields show while the
// date filter is on screen, none while the row has no room for it, so that no range the user
// cannot see or undo ever filters; and whether the list must be filtered again after the
// fields or their visibility changed.
#pragma once

#include <optional>

#include "shell/window/message_filters.h"

struct DateRange {
  std::optional<LocalDay> from;
  std::optional<LocalDay> to;
  bool operator==(const DateRange&) const = default;
};

class DateRangeFilter {
 public:
  // The range that filters when the fields show `fields`.
  DateRange Filtering(const DateRange& fields) const { return shown_ ? fields : DateRange{}; }
  // The list was filtered with this range.
  void Applied(const DateRange& range) { applied_ = range; }
  // Whether the list, filtered last with another range, must be filtered again.
  bool NeedsRefill(const DateRange& fields) const { return Filtering(fields) != applied_; }
  void SetShown(bool shown) { shown_ = shown; }
  bool shown() const { return shown_; }

 private:
  bool shown_ = true;
  DateRange applied_;
};
