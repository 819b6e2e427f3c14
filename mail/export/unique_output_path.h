// Renamed forms of an output name that is taken: stem_1.ext, stem_2.ext and on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Output names leave room within the byte limit for rename suffixes up to this number; a
// longer suffix shortens the stem instead.
inline constexpr int kRenameNumberWithRoom = 9999;

// The UTF-8 name with "_" and the number between its stem and its extension: "a.pdf" and 2
// give "a_2.pdf", "README" gives "README_2", ".profile" gives ".profile_2", "name." gives
// "name_2.". The extension runs from the last dot; "." and "..", and names whose only dot
// is the first character, have none. When the result would pass kMaxFileNameBytes the stem
// is cut on a character boundary.
std::string NumberedName(std::string_view name, uint64_t number);
