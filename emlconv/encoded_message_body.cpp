#include "emlconv/encoded_message_body.h"

#include <algorithm>

#include "emlconv/byte_text.h"
#include "emlconv/tolerant_headers.h"
#include "emlconv/transfer_decoders.h"

namespace quillfen {
namespace {

bool IsFold(std::string_view line) { return !line.empty() && (line.front() == ' ' || line.front() == '\t'); }

// The lines of the top header block, each without its line end, in one pass that stops at
// the block's empty line; visit gets each line, where it starts and where the next one
// starts. Returns where the empty line starts; npos without one.
template <typename Visit>
std::size_t WalkHeaderLines(std::string_view text, Visit visit) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) return pos;
    visit(line, pos, next);
    pos = next;
  }
  return std::string_view::npos;
}

// The value of the first field of that name, its continuation lines joined by blanks.
std::string FirstFieldValue(std::string_view text, std::string_view name) {
  std::string value;
  bool found = false, inField = false;
  WalkHeaderLines(text, [&](std::string_view line, std::size_t, std::size_t) {
    if (found && !inField) return;
    if (IsFold(line)) {
      if (inField) value.append(" ").append(TrimSpacesView(line));
      return;
    }
    inField = false;
    const std::size_t colon = line.find(':');
    if (found || colon == std::string_view::npos || !StartsWithNoCase(line, name) ||
        TrimSpacesView(line.substr(0, colon)).size() != name.size()) {
      return;
    }
    found = inField = true;
    value = TrimSpaces(line.substr(colon + 1));
  });
  return value;
}

}  // namespace

bool DecodeEncodedMessageBody(std::string_view text, std::string& decoded) {
  if (MediaTypeOf(FirstFieldValue(text, "Content-Type")) != "message/rfc822") return false;
  const std::string encoding = ToLowerAscii(TrimSpacesView(FirstFieldValue(text, "Content-Transfer-Encoding")));
  if (encoding != "base64" && encoding != "quoted-printable") return false;
  std::string out;
  out.reserve(text.size());
  bool inEncodingField = false;
  const std::size_t emptyLine = WalkHeaderLines(text, [&](std::string_view line, std::size_t start, std::size_t next) {
    if (!IsFold(line)) inEncodingField = StartsWithNoCase(line, "content-transfer-encoding");
    if (!inEncodingField) out.append(text.substr(start, next - start));
  });
  if (emptyLine == std::string_view::npos) return false;
  const std::size_t bodyStart = std::min(text.find('\n', emptyLine), text.size() - 1) + 1;
  out.append(text.substr(emptyLine, bodyStart - emptyLine));
  out += DecodeTransferBytes(text.substr(bodyStart), encoding);
  decoded = std::move(out);
  return true;
}

}  // namespace quillfen
