// The MIME type of an attachment from its file name's extension.
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// The type for the extension after the last "." (any case); "application/octet-stream"
// for an unknown extension or none.
std::string MimeTypeForName(std::string_view fileName);

}  // namespace brantic
