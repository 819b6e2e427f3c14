#include "mail/helpers/rfc822_date.h"

#include <cstdio>

#include "mail/helpers/filetime.h"

namespace {

constexpr const char* kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string FormatRfc822Date(std::uint64_t filetime) {
  const std::optional<UtcCalendarTime> time = FiletimeToUtc(filetime);
  if (!time) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02u:%02u:%02u +0000",
                kWeekdayNames[time->weekday], time->day, kMonthNames[time->month - 1], time->year,
                time->hour, time->minute, time->second);
  return text;
}
