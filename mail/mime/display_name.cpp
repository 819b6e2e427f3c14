/*
 * Strips bidirectional controls from UTF-8 text one decoded character at a time. A display name is
 * quoted only when it holds one of kNameSplitters. A display list is split at semicolons and each
 * name is shown that way, joined with "; ".
 */
#include "mail/mime/display_name.h"

#include "mail/mime/mail_address.h"
#include "platform/text.h"

namespace brantic {

bool IsBidiControl(char32_t character) {
  return character == 0x061C || character == 0x200E || character == 0x200F ||
         (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
}

std::string WithoutBidiControls(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    // The kept character's bytes are copied as they were, from start to where decoding left `at`,
    // so nothing is re-encoded.
    if (!IsBidiControl(platform::DecodeUtf8(text, at))) kept.append(text.substr(start, at - start));
  }
  return kept;
}

std::string ShownDisplayName(std::string_view name) {
  std::string plain = WithoutBidiControls(name);
  if (plain.find_first_of(kNameSplitters) == std::string::npos) return plain;
  return platform::QuoteWithBackslashes(plain);
}

std::string ShownDisplayList(std::string_view displayList) {
  std::string shown;
  for (const EmlAddress& record : SplitDisplayList(displayList)) {
    if (!shown.empty()) shown += "; ";
    shown += ShownDisplayName(record.name);
  }
  return shown;
}

}  // namespace brantic
