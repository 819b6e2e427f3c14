/*
 * Turns a FILETIME count of 100-nanosecond ticks since 1601-01-01 into an RFC 822 date in UTC,
 * with std::chrono computing the weekday and calendar date, and always writes the zone as +0000.
 */
#include "mail/rfc822_date.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kFiletimeEpochDays = 134'774;

constexpr const char* kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string FormatRfc822Date(std::uint64_t filetime) {
  using namespace std::chrono;
  // Zero, and values too large for a signed 64-bit count, give an empty string; ticks below one
  // second are dropped by the division below.
  if (filetime == 0 || filetime > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return {};
  }
  const auto secondsSince1601 = static_cast<std::int64_t>(filetime / kTicksPerSecond);
  // Example: 116444736000000000 ticks are 11644473600 seconds, which is 134774 days with no
  // seconds left over; subtracting the epoch gives day 0, so the result is Thu, 01 Jan 1970
  // 00:00:00 +0000.
  const sys_days day{days{secondsSince1601 / 86400 - kFiletimeEpochDays}};
  const hh_mm_ss time{seconds{secondsSince1601 % 86400}};
  const year_month_day date{day};

  char text[64];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02u:%02u:%02u +0000",
                kWeekdayNames[weekday{day}.c_encoding()], static_cast<unsigned>(date.day()),
                kMonthNames[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<unsigned>(time.hours().count()), static_cast<unsigned>(time.minutes().count()),
                static_cast<unsigned>(time.seconds().count()));
  return text;
}
