#include "emlconv/encoded_message_body.h"

#include <vector>

#include "emlconv/byte_text.h"
#include "emlconv/eml_lines.h"
#include "emlconv/tolerant_headers.h"
#include "emlconv/transfer_decoders.h"

namespace quillfen {

bool DecodeEncodedMessageBody(std::string_view text, std::string& decoded) {
  std::vector<TolerantHeader> headers;
  std::string_view body;
  TolerantSplitHeaders(text, headers, body);
  if (body.data() == nullptr || MediaTypeOf(FindHeaderValue(headers, "Content-Type")) != "message/rfc822") return false;
  const std::string encoding = ToLowerAscii(TrimSpacesView(FindHeaderValue(headers, "Content-Transfer-Encoding")));
  if (encoding != "base64" && encoding != "quoted-printable") return false;
  const std::string_view headerBlock = text.substr(0, body.data() - text.data());
  const std::vector<EmlLine> lines = SplitLines(headerBlock);
  std::string out;
  out.reserve(text.size());
  bool inEncodingField = false;
  for (const EmlLine& line : lines) {
    const bool continuation = !line.text.empty() && (line.text.front() == ' ' || line.text.front() == '\t');
    if (!continuation) inEncodingField = StartsWithNoCase(line.text, "content-transfer-encoding:");
    if (!inEncodingField) out.append(line.text).append(line.end);
  }
  out += DecodeTransferBytes(body, encoding);
  decoded = std::move(out);
  return true;
}

}  // namespace quillfen
