/*
 * Rewrites a Content-Type or Content-Disposition value into a checked, fully quoted header line.
 * ParseContentValue splits the value into its main token and name/value pairs, and
 * MergeRfc2231Params joins RFC 2231 sections into single parameters. RepairContentHeader then
 * replaces an unusable token, filters the parameters by mode and has FormatParam quote each one.
 * FormatParam writes values that cannot be quoted as a UTF-8 B encoded word.
 */
#include "emlconv/content_header_repair.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/transfer_decoders.h"

namespace quillfen {
namespace {

bool IsParamNameByte(char c) {
  return IsAsciiAlnum(c) || std::string_view("!#$%&*+-.^_`|~").find(c) != std::string_view::npos;
}

// Media types additionally allow the slash, as in "text/plain".
bool IsMediaTypeByte(char c) { return c == '/' || IsParamNameByte(c); }

// One RFC 2231 section of a parameter. encoded marks a name ending in "*": its value is
// percent-encoded, and when it is the first section it may start with a charset'language' prefix.
struct Section {
  std::string value;
  bool encoded = false;
};

// Reads the leading digits only, and anything unparsable counts as section 0: "" gives 0, "2x"
// gives 2 and "x" gives 0. Sections with equal numbers therefore overwrite each other in the map.
std::size_t SectionNumber(std::string_view rest) {
  std::size_t number = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  (void)end;
  return ec == std::errc() ? number : 0;
}

std::string JoinSections(const std::map<std::size_t, Section>& sections) {
  std::string charset;
  std::string joined;
  bool first = true;
  for (const auto& [number, section] : sections) {
    std::string_view text = section.value;
    // Only the first section's prefix is read. For "utf-8'en'%C3%A9" the charset is "utf-8" and
    // the text becomes "%C3%A9". With a single apostrophe, the text starts after it.
    if (first && section.encoded) {
      const std::size_t apostrophe = text.find('\'');
      if (apostrophe != std::string_view::npos) {
        charset = std::string(text.substr(0, apostrophe));
        const std::size_t second = text.find('\'', apostrophe + 1);
        text = text.substr((second == std::string_view::npos ? apostrophe : second) + 1);
      }
    }
    first = false;
    joined += section.encoded ? PercentDecode(text) : std::string(text);
  }
  return CharsetToUtf8(joined, charset);
}

}  // namespace

ContentValue ParseContentValue(std::string_view value) {
  ContentValue parsed;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < value.size(); ++i) {
    // A ";" inside double quotes does not end the token.
    if (value[i] == '"') quoted = !quoted;
    if (value[i] == ';' && !quoted) break;
  }
  parsed.token = TrimSpaces(value.substr(0, i));
  while (i < value.size()) {
    ++i;  // the ";"
    while (i < value.size() && IsSpaceByte(value[i])) ++i;
    // A name runs up to "=" or ";". A name with no "=" is kept with an empty value, and an empty
    // name is dropped.
    const std::size_t nameEnd = std::min(value.find_first_of("=;", i), value.size());
    const std::string name = TrimSpaces(value.substr(i, nameEnd - i));
    i = nameEnd;
    if (i == value.size() || value[i] == ';') {
      if (!name.empty()) parsed.params.push_back({name, std::string()});
      continue;
    }
    ++i;  // the "="
    while (i < value.size() && IsSpaceByte(value[i])) ++i;
    std::string param;
    if (i < value.size() && value[i] == '"') {
      // A missing closing quote takes the rest of the value. A backslash adds the byte after it
      // instead of itself.
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        param += value[i];
      }
      // Text between the closing quote and the next ";" is dropped: for a="x"junk; b=1 the result
      // is a=x and b=1.
      i = std::min(value.find(';', i), value.size());
    } else {
      const std::size_t end = std::min(value.find(';', i), value.size());
      param = TrimSpaces(value.substr(i, end - i));
      i = end;
    }
    if (!name.empty()) parsed.params.push_back({name, std::move(param)});
  }
  return parsed;
}

std::vector<ContentParam> MergeRfc2231Params(const std::vector<ContentParam>& params) {
  std::vector<ContentParam> merged;
  std::map<std::string, std::map<std::size_t, Section>> groups;
  for (const ContentParam& param : params) {
    const std::size_t star = param.name.find('*');
    if (star == std::string::npos) {
      merged.push_back(param);
      continue;
    }
    std::string_view rest = std::string_view(param.name).substr(star + 1);
    // "title*" is encoded section 0, "title*1*" is encoded section 1, and "title*1" is plain
    // section 1.
    const bool encoded = rest.empty() || rest.back() == '*';
    if (!rest.empty() && rest.back() == '*') rest.remove_suffix(1);
    groups[param.name.substr(0, star)][SectionNumber(rest)] = Section{param.value, encoded};
  }
  // Groups come out in the map's byte order of their base names, after all plain parameters.
  for (const auto& [base, sections] : groups) merged.push_back({base, JoinSections(sections)});
  return merged;
}

std::string TokenChars(std::string_view name) {
  std::string kept;
  std::copy_if(name.begin(), name.end(), std::back_inserter(kept), IsParamNameByte);
  return kept;
}

bool IsQuotableText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == '\t' || (c >= 0x20 && c <= 0x7E && c != '"' && c != '\'' && c != '\\');
  });
}

std::string FormatParam(std::string_view name, std::string_view value, bool quoteOnly) {
  const std::string key = TokenChars(name);
  if (key.empty() || value.empty()) return std::string();
  // Values with quotes, apostrophes, backslashes, control bytes or non-ASCII bytes become one
  // encoded word, unless quoteOnly is set.
  const std::string text = quoteOnly || IsQuotableText(value) ? std::string(value) : EncodeWordUtf8B(Utf8OrCp1252(value));
  return "; " + key + "=\"" + text + "\"";
}

std::string RepairContentHeader(std::string_view name, std::string_view value, RebuildMode mode) {
  const ContentValue parsed = ParseContentValue(value);
  std::string token = parsed.token;
  // A token that is empty or has a byte outside the media-type set is replaced with a fixed
  // default.
  if (token.empty() || !std::all_of(token.begin(), token.end(), IsMediaTypeByte)) {
    token = ToLowerAscii(name) == "content-type" ? "application/octet-stream" : "attachment";
  }
  std::string line = std::string(name) + ": " + token;
  for (const ContentParam& param : MergeRfc2231Params(parsed.params)) {
    const std::string key = ToLowerAscii(TokenChars(param.name));
    const bool boundary = key == "boundary";
    const bool charset = key == "charset";
    // A charset is usable only if it can be quoted as it is. The boundary and a usable charset are
    // always written raw, never encoded.
    const bool charsetOk = charset && IsQuotableText(param.value);
    if (mode == RebuildMode::kStrip && !boundary && !charsetOk) continue;
    if (charset && !charsetOk) continue;
    line += FormatParam(param.name, param.value, boundary || charsetOk);
  }
  return line;
}

}  // namespace quillfen
