/*
 * Writes time values as RFC 5322 dates in UTC and parses them back. Parsing drops comments, turns
 * commas into blanks and splits the rest into tokens. It skips a leading weekday, and ReadCalendar
 * reads day, month, year and clock. UtcToFiletime converts that calendar time, and the zone offset
 * is then applied in 100-nanosecond ticks.
 */
#include "mail/mime/mail_date.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

#include "mail/helpers/filetime.h"
#include "mail/mime/byte_text.h"

namespace brantic {
namespace {

// 60 seconds of 100-nanosecond ticks: 60 × 10,000,000.
constexpr std::uint64_t kTicksPerMinute = 600'000'000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// The decimal value of an all-digit token; nothing when it overflows.
std::optional<unsigned> ReadNumber(std::string_view digits) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars reports out of range past the largest unsigned, so a very long digit run fails
  // instead of wrapping.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> SplitAtColons(std::string_view token) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t colon = token.find(':', pos);
    // A token without colons gives one part, "10:20" two, and "10:20:30" three; empty parts are
    // kept.
    parts.push_back(token.substr(pos, colon == std::string_view::npos ? token.size() - pos : colon - pos));
    if (colon == std::string_view::npos) return parts;
    pos = colon + 1;
  }
}

struct NamedZone {
  std::string_view name;
  int minutes;
};
constexpr NamedZone kNamedZones[] = {
    {"gmt", 0},    {"ut", 0},     {"utc", 0},    {"z", 0},      {"est", -300}, {"edt", -240},
    {"cst", -360}, {"cdt", -300}, {"mst", -420}, {"mdt", -360}, {"pst", -480}, {"pdt", -420},
};

// Fills day, month, year and time of day from the tokens after the skipped weekday.
std::optional<UtcCalendarTime> ReadCalendar(const std::vector<std::string>& tokens, std::size_t s) {
  if (!AllDigits(tokens[s]) || MonthFromName(tokens[s + 1]) == 0 || !AllDigits(tokens[s + 2])) {
    return std::nullopt;
  }
  const std::vector<std::string_view> clock = SplitAtColons(tokens[s + 3]);
  if (clock.size() < 2 || !AllDigits(clock[0]) || !AllDigits(clock[1])) return std::nullopt;
  const auto day = ReadNumber(tokens[s]);
  auto year = ReadNumber(tokens[s + 2]);
  const auto hour = ReadNumber(clock[0]);
  const auto minute = ReadNumber(clock[1]);
  std::optional<unsigned> second = 0u;
  if (clock.size() > 2 && AllDigits(clock[2])) second = ReadNumber(clock[2]);
  if (!day || !year || !hour || !minute || !second) return std::nullopt;

  const std::size_t yearDigits = tokens[s + 2].size();
  // Two-digit years pivot at 50: "49" becomes 2049 and "50" becomes 1950. Three digits add 1900,
  // so "101" becomes 2001.
  if (yearDigits <= 2) *year += *year < 50 ? 2000 : 1900;
  else if (yearDigits == 3) *year += 1900;
  // The floor of 1601 matches the FILETIME epoch; the day is checked only against 31, whatever the
  // month.
  if (*day < 1 || *day > 31 || *year < 1601 || *year > 9999 || *hour > 23 || *minute > 59 ||
      *second > 60) {
    return std::nullopt;
  }
  UtcCalendarTime time;
  time.year = static_cast<int>(*year);
  time.month = static_cast<unsigned>(MonthFromName(tokens[s + 1]));
  time.day = *day;
  time.hour = *hour;
  time.minute = *minute;
  // A leap second of 60 is accepted, then clamped to 59.
  time.second = std::min(*second, 59u);
  return time;
}

}  // namespace

std::string FormatMailDate(std::uint64_t filetime) {
  const std::optional<UtcCalendarTime> time = FiletimeToUtc(filetime);
  // A month or weekday out of range would index past the abbreviation tables, so those give an
  // empty text.
  if (!time || time->month < 1 || time->month > 12 || time->weekday > 6) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %u %s %d %02u:%02u:%02u +0000",
                kWeekdayAbbreviations[time->weekday].data(), time->day,
                kMonthAbbreviations[time->month - 1].data(), time->year, time->hour, time->minute,
                time->second);
  return text;
}

std::vector<std::string> SplitDateTokens(std::string_view value) {
  std::string flat;
  int depth = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Inside a comment, a backslash skips the next byte, so an escaped parenthesis leaves the
    // depth alone; an unclosed comment swallows the rest.
    if (depth > 0) {
      if (c == '\\') ++i;
      else if (c == '(') ++depth;
      else if (c == ')') --depth;
      continue;
    }
    // Commas become blanks, so "Tue,1" splits into "Tue" and "1".
    if (c == '(') ++depth;
    else flat += (c == ',' ? ' ' : c);
  }
  std::vector<std::string> tokens;
  std::size_t pos = 0;
  constexpr std::string_view kSpace = " \t\r\n";
  while ((pos = flat.find_first_not_of(kSpace, pos)) != std::string::npos) {
    const std::size_t end = std::min(flat.find_first_of(kSpace, pos), flat.size());
    tokens.push_back(flat.substr(pos, end - pos));
    pos = end;
  }
  return tokens;
}

int MonthFromName(std::string_view token) {
  // Only the first three letters count, in any case: "June", "JUNE" and "Jun" all give 6.
  if (token.size() < 3) return 0;
  const std::string prefix = LowerAscii(token.substr(0, 3));
  for (int month = 1; month <= 12; ++month) {
    if (LowerAscii(kMonthAbbreviations[month - 1]) == prefix) return month;
  }
  return 0;
}

int ZoneOffsetMinutes(std::string_view token) {
  if (token.empty()) return 0;
  if (token.front() == '+' || token.front() == '-') {
    std::string digits;
    std::copy_if(token.begin() + 1, token.end(), std::back_inserter(digits), IsDigit);
    if (digits.size() < 3) return 0;
    // Three digits are read as HMM: "+530" becomes "0530", so 5 × 60 + 30 = 330 minutes. Digits
    // past the fourth are ignored, and fewer than three give 0.
    if (digits.size() == 3) digits.insert(digits.begin(), '0');
    const int minutes = ((digits[0] - '0') * 10 + (digits[1] - '0')) * 60 +
                        (digits[2] - '0') * 10 + (digits[3] - '0');
    return token.front() == '-' ? -minutes : minutes;
  }
  const std::string lower = LowerAscii(token);
  for (const NamedZone& zone : kNamedZones) {
    if (zone.name == lower) return zone.minutes;
  }
  return 0;
}

bool ParseMailDate(std::string_view value, std::uint64_t& filetime) {
  const std::vector<std::string> tokens = SplitDateTokens(value);
  if (tokens.empty()) return false;
  // s is 1 when the first token is neither a number nor a month name; that token is taken as a
  // weekday and not checked.
  const std::size_t s = AllDigits(tokens[0]) || MonthFromName(tokens[0]) != 0 ? 0 : 1;
  if (tokens.size() < s + 4) return false;
  const std::optional<UtcCalendarTime> time = ReadCalendar(tokens, s);
  if (!time) return false;
  const std::optional<std::uint64_t> local = UtcToFiletime(*time);
  if (!local) return false;
  // A missing zone, or one not recognised, counts as +0000.
  const int zone = tokens.size() > s + 4 ? ZoneOffsetMinutes(tokens[s + 4]) : 0;
  const std::uint64_t shift = static_cast<std::uint64_t>(zone < 0 ? -zone : zone) * kTicksPerMinute;
  // UTC is local time minus the offset: "+0100" at 10:00 gives 09:00, subtracting 60 ×
  // kTicksPerMinute. A positive shift larger than the local value would wrap, so parsing fails
  // instead.
  if (zone > 0 && *local < shift) return false;
  filetime = zone > 0 ? *local - shift : *local + shift;
  return true;
}

}  // namespace brantic
