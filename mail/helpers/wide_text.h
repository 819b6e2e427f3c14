// Conversions between mail text (UTF-8 bytes) and window text (wide strings).
#pragma once

#include <string>

// Malformed UTF-8 becomes U+FFFD; empty input gives an empty string.
std::wstring Utf8ToWide(const std::string& utf8);
// A character that cannot be encoded becomes U+FFFD; empty input gives an empty string.
std::string WideToUtf8(const std::wstring& wide);
// A copy of a zero-terminated wide string; empty for null.
std::wstring WStringFromPtr(const wchar_t* text);
