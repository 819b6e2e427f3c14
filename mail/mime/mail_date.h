// The Date header text: written from a FILETIME in UTC, and read back from the forms that
// stored transport headers hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brantic {

// "Thu, 1 Jan 1970 00:00:00 +0000" (day and year unpadded); empty for zero and for a value
// of 2^63 or more.
std::string FormatMailDate(std::uint64_t filetime);

// A Date header value as a UTC FILETIME: [weekday,] day month year hh:mm[:ss] [zone], with
// two- and three-digit years widened. `filetime` is written only on success.
bool ParseMailDate(std::string_view value, std::uint64_t& filetime);
// The tokens of a date: comments removed, commas as blanks, split at white space.
std::vector<std::string> SplitDateTokens(std::string_view value);
// 1 to 12 for a token that begins with a month's three-letter abbreviation in any case; 0
// otherwise.
int MonthFromName(std::string_view token);
// Minutes east of UTC of a numeric (+hhmm, -hh:mm, +hmm) or named zone; 0 for anything else.
int ZoneOffsetMinutes(std::string_view token);

}  // namespace brantic
