// Base64 of RFC 4648 (standard alphabet, "=" padding): on one line for encoded words, in
// lines of 76 characters for MIME bodies, and a strict decoder for encoded words.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// The base64 text of the bytes on one line.
std::string Base64Encode(std::string_view bytes);
// Appends the base64 text of the bytes in lines of 76 characters, each ended with CRLF;
// a shorter last line gets its CRLF too. Empty data append nothing.
void EncodeBase64Lines(std::string_view bytes, std::string& output);
// Strict decoding: only alphabet bytes, then at most two "=" and nothing after them; a
// symbol count that leaves 1 over when divided by 4 fails. Output is written only on success.
bool Base64Decode(std::string_view text, std::string& output);

}  // namespace brantic
