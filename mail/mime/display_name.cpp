#include "mail/mime/display_name.h"

#include "mail/mime/mail_address.h"
#include "platform/text.h"

namespace brantic {
namespace {

// The length of the UTF-8 bidirectional control at `at`, 0 when none starts there: U+061C,
// U+200E and U+200F, U+202A to U+202E, U+2066 to U+2069.
std::size_t BidiControlLength(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at + 1 < text.size() && byte(at) == 0xD8 && byte(at + 1) == 0x9C) return 2;
  if (at + 2 >= text.size() || byte(at) != 0xE2) return 0;
  const unsigned char second = byte(at + 1);
  const unsigned char third = byte(at + 2);
  if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) return 3;
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
  return 0;
}

}  // namespace

std::string WithoutBidiControls(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t length = BidiControlLength(text, at)) {
      at += length;
    } else {
      kept += text[at++];
    }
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
