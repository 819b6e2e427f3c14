// Content-Transfer-Encoding decoders (base64, quoted-printable), percent escapes and the
// base64 encoded word. None of them fails: bytes they cannot decode are skipped or kept.
#pragma once

#include <string>
#include <string_view>

namespace quillfen {

// Stops at the first "="; bytes outside the base64 alphabet are skipped; a last group of two
// or three characters gives one or two bytes, a single leftover character nothing.
std::string Base64Decode(std::string_view text);
// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// "=?UTF-8?B?" + base64 + "?=", one word whatever the length.
std::string EncodeWordUtf8B(std::string_view utf8);

// "=" before CR or LF is a soft line break ("=" CR LF, "=" LF, "=" CR); "=" and two hex
// digits give their byte; any other "=" is kept.
std::string QuotedPrintableDecode(std::string_view text);
// "%" and two hex digits give their byte; everything else, "+" included, is kept.
std::string PercentDecode(std::string_view text);

// Decodes "base64" or "quoted-printable" (the encoding trimmed, any case); other encodings
// keep the body.
std::string DecodeTransferBytes(std::string_view body, std::string_view encoding);
// DecodeTransferBytes, then CharsetToUtf8 with the charset label.
std::string DecodeTransferBody(std::string_view body, std::string_view encoding, std::string_view charset);

}  // namespace quillfen
