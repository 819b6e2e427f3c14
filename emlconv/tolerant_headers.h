// Header blocks read by rules that never fail: unfolded fields, case-insensitive lookup,
// media types and header parameters (RFC 2231 extended values included).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillfen {

// One unfolded header field; name and value trimmed.
struct TolerantHeader {
  std::string name;
  std::string value;
};

// A block keeps at most this many fields, and a value stops growing at this size (later
// continuation lines are dropped); one long line is always kept whole.
constexpr std::size_t kMaxHeaderFields = 10000;
constexpr std::size_t kMaxHeaderValueBytes = 1 << 20;

// Splits at the first blank line ("\r\n\r\n" or "\n\n", whichever comes first): the fields
// of the header text and the body after the separator (a view into text; empty without a
// separator); a text that starts with a line end has no fields. Lines without a colon and
// continuation lines without a field are skipped.
void TolerantSplitHeaders(std::string_view text, std::vector<TolerantHeader>& headers, std::string_view& body);

// The value of the first field of that name (any case), or empty.
std::string_view FindHeaderValue(const std::vector<TolerantHeader>& headers, std::string_view name);

// The lower-case media type: the text before the first ";", trimmed.
std::string MediaTypeOf(std::string_view contentType);

// The decoded value of the parameter (case-insensitive name; "name" also matches inside
// "filename"), empty when absent. Extended values ("name*=charset'lang'%XX") are percent-
// decoded and read in their charset; plain ones go through DecodeHeaderWords.
std::string GetHeaderParam(std::string_view headerValue, std::string_view name);

}  // namespace quillfen
