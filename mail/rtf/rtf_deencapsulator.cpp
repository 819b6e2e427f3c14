/*
 * Detects from the opening tokens whether an RTF document declares encapsulated HTML or text, and
 * if it does, collects that content through CollectRtfText in the matching mode.
 */
#include "mail/rtf/rtf_deencapsulator.h"

#include "mail/rtf/rtf_text_walker.h"
#include "mail/rtf/rtf_tokenizer.h"

namespace brantic {
namespace {

// The header holds a handful of words; a document that has not declared by then never does.
constexpr int kHeaderTokens = 64;

}  // namespace

RtfEncapsulation FindRtfEncapsulation(std::string_view rtf) {
  RtfTokenizer tokenizer(rtf);
  // The document must begin with a group and then \rtf, whatever its parameter. Otherwise it
  // counts as encapsulating nothing.
  if (tokenizer.Next().kind != RtfToken::Kind::kGroupStart) return RtfEncapsulation::kNone;
  const RtfToken first = tokenizer.Next();
  if (first.kind != RtfToken::Kind::kControlWord || first.word != "rtf") return RtfEncapsulation::kNone;
  // Only control words are read, at most kHeaderTokens of them. The first group, text or control
  // symbol ends the search with kNone.
  for (int i = 0; i < kHeaderTokens; ++i) {
    const RtfToken token = tokenizer.Next();
    if (token.kind != RtfToken::Kind::kControlWord) return RtfEncapsulation::kNone;
    // \fromhtml counts only with a parameter of 1, while \fromtext counts with any parameter or
    // none.
    if (token.word == "fromhtml" && token.hasParameter && token.parameter == 1) return RtfEncapsulation::kHtml;
    if (token.word == "fromtext") return RtfEncapsulation::kText;
  }
  return RtfEncapsulation::kNone;
}

std::optional<std::string> DeencapsulateRtf(std::string_view rtf, RtfEncapsulation& kind) {
  // kind is written on every call, and it is kNone whenever nullopt is returned.
  kind = FindRtfEncapsulation(rtf);
  if (kind == RtfEncapsulation::kNone) return std::nullopt;
  return CollectRtfText(rtf, kind == RtfEncapsulation::kHtml ? RtfTextMode::kEncapsulatedHtml
                                                             : RtfTextMode::kEncapsulatedText);
}

}  // namespace brantic
