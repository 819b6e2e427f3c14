// Small byte-string helpers of the mail writer and the header parser: trimming, ASCII case
// and line-break flattening. Every other byte is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// The text without blanks, TABs, CRs and LFs at either end.
std::string TrimWhitespace(std::string_view text);
// A-Z mapped to a-z.
std::string LowerAscii(std::string_view text);
// Every CR and every LF replaced by a blank.
std::string CrLfToSpace(std::string_view text);

}  // namespace brantic
