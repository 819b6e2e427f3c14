// Content-Type and Content-Disposition lines rewritten into a form the MIME library
// accepts: a checked main token and every parameter quoted, RFC 2231 sections joined.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillfen {

enum class RebuildMode { kRepair, kStrip };

struct ContentParam {
  std::string name;
  std::string value;
};

struct ContentValue {
  std::string token;  // the media type or disposition, trimmed
  std::vector<ContentParam> params;
};

// The main token before the first ";" outside quotes, then "name=value" parameters: quoted
// values keep their inner text (a backslash takes the next byte), unquoted ones are trimmed.
ContentValue ParseContentValue(std::string_view value);

// Plain parameters first, in order; then each RFC 2231 group ("name*0*", "name*1", ...) in
// byte order of its name, joined in section order, percent-decoded where marked and read in
// the charset of its first section.
std::vector<ContentParam> MergeRfc2231Params(const std::vector<ContentParam>& params);

// The parameter-name bytes of the text (letters, digits, "!#$%&*+-.^_`|~").
std::string TokenChars(std::string_view name);

// Tab and 0x20..0x7E except the double quote, the apostrophe and the backslash.
bool IsQuotableText(std::string_view text);

// "; name=\"value\"", the value as it is when quoteOnly or quotable, else one UTF-8 B encoded
// word; empty for an empty name or value.
std::string FormatParam(std::string_view name, std::string_view value, bool quoteOnly);

// The whole header line without its end. An unusable token becomes
// "application/octet-stream" (Content-Type) or "attachment"; strip mode keeps only the
// boundary and a quotable charset, and both modes drop an unquotable charset.
std::string RepairContentHeader(std::string_view name, std::string_view value, RebuildMode mode);

}  // namespace quillfen
