// A message whose whole body is an attached message sent in base64 or quoted-printable,
// which MIME forbids for message/rfc822 but mail programs write.
#pragma once

#include <string>
#include <string_view>

namespace quillfen {

// When the top header block declares message/rfc822 with the base64 or quoted-printable
// transfer encoding: the text with the body decoded and the Content-Transfer-Encoding
// fields left out, and true; false (decoded untouched) for any other text.
bool DecodeEncodedMessageBody(std::string_view text, std::string& decoded);

}  // namespace quillfen
