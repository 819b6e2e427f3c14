/*
 * Converts between FILETIME tick counts and proleptic Gregorian UTC calendar fields through
 * std::chrono day counts from 1970-01-01, shifted by the 134,774 days between the two epochs.
 * FiletimeToUtc and FormatIsoUtc turn away zero and values above 2^63 - 1 before
 * FiletimeToCalendar does the arithmetic, and UtcToFiletime runs the same arithmetic in reverse.
 */
#include "mail/helpers/filetime.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kFiletimeEpochDays = 134'774;

}  // namespace

UtcCalendarTime FiletimeToCalendar(std::uint64_t filetime) {
  using namespace std::chrono;
  // Sub-second ticks are dropped. The quotient is at most about 1.8e12, so it fits the signed
  // type, and because it is never negative, its division and remainder by a day need no flooring.
  const auto secondsSince1601 = static_cast<std::int64_t>(filetime / kFiletimeTicksPerSecond);
  // Example: 116444736000000000 ticks is 11,644,473,600 s, exactly 134,774 days, so day 0 is
  // 1970-01-01 and the time is 00:00:00.
  const sys_days day{days{secondsSince1601 / kSecondsPerDay - kFiletimeEpochDays}};
  const hh_mm_ss time{seconds{secondsSince1601 % kSecondsPerDay}};
  const year_month_day date{day};

  UtcCalendarTime calendar;
  calendar.year = static_cast<int>(date.year());
  calendar.month = static_cast<unsigned>(date.month());
  calendar.day = static_cast<unsigned>(date.day());
  calendar.weekday = weekday{day}.c_encoding();
  calendar.hour = static_cast<unsigned>(time.hours().count());
  calendar.minute = static_cast<unsigned>(time.minutes().count());
  calendar.second = static_cast<unsigned>(time.seconds().count());
  return calendar;
}

std::optional<UtcCalendarTime> FiletimeToUtc(std::uint64_t filetime) {
  if (filetime == 0 ||
      filetime > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return FiletimeToCalendar(filetime);
}

std::optional<std::uint64_t> UtcToFiletime(const UtcCalendarTime& time) {
  using namespace std::chrono;
  const year_month_day date{year{time.year}, month{time.month}, day{time.day}};
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = sys_days{date}.time_since_epoch().count() + kFiletimeEpochDays;
  const std::int64_t seconds = days * kSecondsPerDay + std::int64_t{time.hour} * 3600 +
                               std::int64_t{time.minute} * 60 + std::int64_t{time.second};
  // A date before 1601-01-01 gives a negative count, which no FILETIME can hold.
  if (seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(seconds) * kFiletimeTicksPerSecond;
}

std::string FormatIsoUtc(std::uint64_t filetime) {
  const std::optional<UtcCalendarTime> time = FiletimeToUtc(filetime);
  if (!time) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", static_cast<unsigned>(time->year),
                time->month, time->day, time->hour, time->minute, time->second);
  return text;
}
