// Header blocks with more than one Content-Type: the library takes the last, mail programs
// the first, which carries the boundary the body uses.
#pragma once

#include <string>
#include <string_view>

typedef struct _GMimeMessage GMimeMessage;

namespace quillfen {

// When a header block of the message parsed from text holds more than one Content-Type
// field: the text without every such field after the first of its block, and true; false
// (single untouched) otherwise.
bool DropLaterContentTypes(GMimeMessage* message, std::string_view text, std::string& single);

}  // namespace quillfen
