#include "mail/eml/embedded_message_name.h"

#include "platform/text.h"

namespace brantic {

std::string EmbeddedMessageFileName(std::string_view subject) {
  std::string name(subject.empty() ? std::string_view("Attached message") : subject);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) {
      c = '_';
    }
  }
  return std::string(platform::CutUtf8ToBytes(name, kEmbeddedMessageNameBytes)) + ".eml";
}

}  // namespace brantic
