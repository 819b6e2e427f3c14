// FILETIME values (100-ns units since 1601-01-01 UTC) as calendar times.
#pragma once

#include <cstdint>
#include <optional>

struct UtcCalendarTime {
  int year = 0;
  unsigned month = 0;    // 1..12
  unsigned day = 0;      // 1..31
  unsigned weekday = 0;  // 0 Sunday .. 6 Saturday
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

// The UTC calendar time of a FILETIME; nothing for zero and for a value beyond the FILETIME
// range (above 2^63 - 1).
std::optional<UtcCalendarTime> FiletimeToUtc(std::uint64_t filetime);
