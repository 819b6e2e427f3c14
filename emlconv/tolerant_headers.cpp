/*
 * Reads header blocks without ever failing. TolerantSplitHeaders finds the header/body boundary,
 * then unfolds the lines and commits each field through StoreField, the only place a field is
 * added. FindHeaderValue, MediaTypeOf and GetHeaderParam then read the stored values, and extended
 * parameter values are decoded by DecodeExtendedValue.
 */
#include "emlconv/tolerant_headers.h"

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/encoded_words.h"
#include "emlconv/transfer_decoders.h"
#include "platform/text.h"

namespace quillfen {
namespace {

// Always resets current, so a field without a name, or one past the field limit, is discarded.
void StoreField(std::vector<TolerantHeader>& headers, TolerantHeader& current) {
  if (!current.name.empty() && headers.size() < kMaxHeaderFields) {
    current.value = TrimSpaces(current.value);
    headers.push_back(std::move(current));
  }
  current = TolerantHeader();
}

// The value of an extended parameter: percent-decoded text read in its charset.
std::string DecodeExtendedValue(std::string_view value) {
  std::string_view charset;
  std::string_view encoded = value;
  const std::size_t first = value.find('\'');
  if (first != std::string_view::npos) {
    charset = value.substr(0, first);
    const std::size_t second = value.find('\'', first + 1);
    encoded = value.substr((second == std::string_view::npos ? first : second) + 1);
  }
  return CharsetToUtf8(PercentDecode(encoded), charset);
}

}  // namespace

void TolerantSplitHeaders(std::string_view text, std::vector<TolerantHeader>& headers, std::string_view& body) {
  headers.clear();
  const std::size_t crlf = FindBytes(text, "\r\n\r\n");
  const std::size_t lf = FindBytes(text, "\n\n");
  std::string_view headerText = text;
  body = std::string_view();
  // The body starts after that first line end alone.
  if (text.starts_with("\r\n") || text.starts_with("\n")) {
    body = text.substr(text.starts_with("\n") ? 1 : 2);  // an empty header block
    return;
  }
  if (crlf != std::string_view::npos || lf != std::string_view::npos) {
    // The separator that comes first wins, so a file of LF lines with a CRLF blank line further on
    // splits at the first "\n\n".
    const bool useCrlf = crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf);
    const std::size_t at = useCrlf ? crlf : lf;
    headerText = text.substr(0, at);
    body = text.substr(at + (useCrlf ? 4 : 2));
  }
  TolerantHeader current;
  std::size_t pos = 0;
  while (pos < headerText.size()) {
    std::size_t end = headerText.find('\n', pos);
    if (end == std::string_view::npos) end = headerText.size();
    std::string_view line = headerText.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line left empty within the header text, such as a lone "\r" between LF line ends, ends the
    // fields.
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') {
      const std::string_view more = TrimSpacesView(line);
      // The size is tested before appending, so a value can pass the limit by one continuation
      // line. A continuation before any field is ignored.
      if (!current.name.empty() && !more.empty() && current.value.size() < kMaxHeaderValueBytes) {
        current.value.append(" ").append(more);
      }
      continue;
    }
    // Every other line commits the previous field first, so a line without a colon ends that field
    // and is itself skipped.
    StoreField(headers, current);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // An empty name, as in ": x", is dropped later by StoreField.
    current.name = TrimSpaces(line.substr(0, colon));
    current.value = TrimSpaces(line.substr(colon + 1));
  }
  StoreField(headers, current);
}

std::string_view FindHeaderValue(const std::vector<TolerantHeader>& headers, std::string_view name) {
  for (const TolerantHeader& header : headers) {
    if (platform::EqualsIgnoreAsciiCase(header.name, name)) return header.value;
  }
  return std::string_view();
}

std::string MediaTypeOf(std::string_view contentType) {
  // Without ';' the whole value is used.
  return ToLowerAscii(TrimSpacesView(contentType.substr(0, contentType.find(';'))));
}

std::string GetHeaderParam(std::string_view headerValue, std::string_view name) {
  if (name.empty()) return std::string();
  const std::string lowered = ToLowerAscii(headerValue);
  const std::string wanted = ToLowerAscii(name);
  // Searches a lower-cased copy but reads from headerValue at the same positions. A hit not
  // followed by optional '*' and digits, spaces and '=' is passed over and the search goes on.
  for (std::size_t hit = FindBytes(lowered, wanted); hit != std::string_view::npos;
       hit = FindBytes(lowered, wanted, hit + 1)) {
    std::size_t i = hit + wanted.size();
    bool extended = false;
    if (i < headerValue.size() && headerValue[i] == '*') {
      extended = true;
      while (i < headerValue.size() && (headerValue[i] == '*' || IsAsciiDigit(headerValue[i]))) ++i;
    }
    while (i < headerValue.size() && IsSpaceByte(headerValue[i])) ++i;
    if (i >= headerValue.size() || headerValue[i] != '=') continue;
    ++i;
    while (i < headerValue.size() && IsSpaceByte(headerValue[i])) ++i;
    std::string_view value;
    if (i < headerValue.size() && headerValue[i] == '"') {
      const std::size_t close = headerValue.find('"', i + 1);
      // An unclosed quote takes the rest of the value.
      value = headerValue.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
    } else {
      const std::size_t semicolon = headerValue.find(';', i);
      value = TrimSpacesView(headerValue.substr(i, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - i));
    }
    // For example, filename*=utf-8''a%20b.txt is marked extended by the '*', and its value goes to
    // DecodeExtendedValue.
    return extended ? DecodeExtendedValue(value) : DecodeHeaderWords(value);
  }
  return std::string();
}

}  // namespace quillfen
