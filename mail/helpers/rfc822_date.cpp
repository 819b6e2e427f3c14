/*
 * Formats a FILETIME as a mail Date header value by converting it to UTC calendar fields.
 */
#include "mail/helpers/rfc822_date.h"

#include <cstdio>

#include "mail/helpers/filetime.h"

std::string FormatRfc822Date(std::uint64_t filetime) {
  const std::optional<UtcCalendarTime> time = FiletimeToUtc(filetime);
  if (!time) return {};
  char text[64];
  // The month is 1-based, hence the -1 when indexing the abbreviation table.
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02u:%02u:%02u +0000",
                kWeekdayAbbreviations[time->weekday].data(), time->day,
                kMonthAbbreviations[time->month - 1].data(), time->year,
                time->hour, time->minute, time->second);
  return text;
}
