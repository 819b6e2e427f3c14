// FILETIME values (100-ns units since 1601-01-01 UTC) as calendar times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// FILETIME ticks in one second; seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::uint64_t kFiletimeTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kFiletimeEpochOffsetSeconds = 11'644'473'600;

struct UtcCalendarTime {
  int year = 0;
  unsigned month = 0;    // 1..12
  unsigned day = 0;      // 1..31
  unsigned weekday = 0;  // 0 Sunday .. 6 Saturday
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

// English abbreviations of mail dates: kWeekdayAbbreviations[weekday], kMonthAbbreviations[month - 1].
inline constexpr std::string_view kWeekdayAbbreviations[] = {"Sun", "Mon", "Tue", "Wed",
                                                             "Thu", "Fri", "Sat"};
inline constexpr std::string_view kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The proleptic Gregorian UTC calendar time of any FILETIME value; zero is 1601-01-01.
UtcCalendarTime FiletimeToCalendar(std::uint64_t filetime);
// The UTC calendar time of a FILETIME; nothing for zero and for a value beyond the FILETIME
// range (above 2^63 - 1).
std::optional<UtcCalendarTime> FiletimeToUtc(std::uint64_t filetime);

// The FILETIME of a UTC calendar time (weekday ignored); nothing for a date that does not
// exist, such as 31 February, and for a time before 1601-01-01.
std::optional<std::uint64_t> UtcToFiletime(const UtcCalendarTime& time);

// "YYYY-MM-DDThh:mm:ssZ" of a FILETIME, without any time-zone shift; empty for zero and for a
// value FiletimeToUtc cannot convert.
std::string FormatIsoUtc(std::uint64_t filetime);
