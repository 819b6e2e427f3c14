/*
 * Builds an attached message's .eml file name from its subject, cutting it to
 * kEmbeddedMessageNameBytes before replacing the characters that file names reject.
 */
#include "mail/eml/embedded_message_name.h"

#include "mail/mime/display_name.h"
#include "platform/text.h"

namespace brantic {

std::string EmbeddedMessageFileName(std::string_view subject, std::string_view stemWhenEmpty) {
  const std::string plain = WithoutBidiControls(subject);
  std::string name(platform::CutUtf8ToBytes(plain.empty() ? stemWhenEmpty : plain, kEmbeddedMessageNameBytes));
  for (char& c : name) {
    // Bytes from 0x80 up are left as they are, so UTF-8 text survives, and the name stays within
    // 120 bytes before ".eml".
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) {
      c = '_';
    }
  }
  return name + ".eml";
}

}  // namespace brantic
