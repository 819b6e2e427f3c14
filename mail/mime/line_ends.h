// CRLF line ends for mail text.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// CRLF stays, a lone CR and a lone LF become CRLF; every other byte is copied.
std::string NormalizeLineEnds(std::string_view text);
// Appends CRLF unless the text already ends with it.
void EnsureTrailingCrLf(std::string& text);

}  // namespace brantic
