/*
 * Decompresses the RTF property, then takes the HTML or text it encapsulates, or else the plain
 * text of the document itself. Encapsulated HTML fills html, and everything else fills text. A
 * body whose text is only blanks stays empty.
 */
#include "mail/rtf/rtf_body.h"

#include "mail/rtf/rtf_decompressor.h"
#include "mail/rtf/rtf_deencapsulator.h"
#include "mail/rtf/rtf_plain_text.h"

namespace brantic {
namespace {

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

RtfBody BodyFromCompressedRtf(std::string_view property) {
  RtfBody body;
  const std::optional<std::string> rtf = DecompressRtf(property);
  if (!rtf) return body;
  RtfEncapsulation kind = RtfEncapsulation::kNone;
  std::optional<std::string> inner = DeencapsulateRtf(*rtf, kind);
  std::string text = inner ? std::move(*inner) : RtfToPlainText(*rtf);
  // Encapsulated text is not trimmed, so it is kept with its blanks as long as it holds anything
  // else.
  if (IsBlank(text)) return body;
  (kind == RtfEncapsulation::kHtml ? body.html : body.text) = std::move(text);
  return body;
}

}  // namespace brantic
