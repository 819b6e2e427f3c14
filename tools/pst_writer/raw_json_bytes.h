// Carrying text that is not UTF-8 (an HTML body in a code page) through a JSON parser that
// accepts only UTF-8: each byte outside a well-formed sequence becomes a carrier character of
// the private-use range U+10FF00..U+10FFFF, which RestoreRawBytes turns back into the byte.
// Characters of that range in the input travel byte by byte too, so the round trip is exact.
#pragma once

#include <string>
#include <string_view>

namespace pstwriter {

std::string ProtectRawBytes(std::string_view text);
// ProtectRawBytes over text that arrives in pieces: `carry` holds the bytes of a piece's end
// that may begin a sequence the next piece completes; with `last` they are protected too.
std::string ProtectRawBytesPiece(std::string& carry, std::string_view piece, bool last);
std::string RestoreRawBytes(std::string_view text);

}  // namespace pstwriter
