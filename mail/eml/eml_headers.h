// The header block of an EML file: stored transport headers copied where there are some,
// then the headers written from the message's fields, then the MIME headers of the top part.
#pragma once

#include <cstdint>
#include <string>

#include "mail/eml/eml_writer.h"
#include "mail/mime/mime_part.h"

namespace brantic {

// The lines of the header block, each ended with CRLF; sets the header flags of `stats`.
std::string BuildEmlHeaderBlock(const PstMessage& message, const EmlBuildOptions& options,
                                uint64_t messageHash, const MimePart& top, EmlBuildStats& stats);

}  // namespace brantic
