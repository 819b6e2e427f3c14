// The body of a message that has only an RTF body: its compressed RTF property turned into the
// HTML or plain text a mail reader shows.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

struct RtfBody {
  std::string html;  // UTF-8; set when the RTF encapsulates HTML
  std::string text;  // UTF-8; set when it encapsulates text or is a document of its own
  bool empty() const { return html.empty() && text.empty(); }
};

// The body held by the bytes of the compressed RTF property (0x1009); empty when they cannot
// be decompressed or hold no text.
RtfBody BodyFromCompressedRtf(std::string_view property);

}  // namespace brantic
