// Reading the picture converter's option values: quotes, integers and hexadecimal colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imagekit/image.h"

// Removes one leading and one trailing double quote (each only when present), then white
// space at the end and at the start.
std::wstring StripQuotes(std::wstring_view text);

// Pairs of hexadecimal digits as bytes (length / 2 of them; an odd last digit is ignored);
// nullopt when a character of a pair is not a hexadecimal digit.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::wstring_view text);

// A decimal integer read as the C library reads one: leading blanks, an optional sign,
// digits up to the first other character, 0 when there are none; a value beyond the
// 32-bit range is clamped to it.
std::int32_t ReadLeadingInteger(std::wstring_view text);

// "#" and exactly six hexadecimal digits as red, green and blue; white for anything else.
RgbQuad ParseCanvasColour(std::wstring_view text);
