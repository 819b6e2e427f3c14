// Rewrites a message that the MIME library rejected into a form it accepts: bad boundaries
// renamed, the top header block unfolded and filtered, address, identifier and content
// headers rebuilt. Repair keeps every usable header; strip keeps only the nine basic ones.
#pragma once

#include <string>
#include <string_view>

#include "emlconv/content_header_repair.h"

namespace quillfen {

// The headers strip mode keeps: from, to, cc, subject, date, mime-version, content-type,
// content-disposition, content-transfer-encoding (lower-case name).
bool IsStripKeptHeader(std::string_view lowerName);

std::string RebuildEml(std::string_view text, RebuildMode mode);

// False for an empty text (output untouched); otherwise output is the rebuilt text and the
// result says whether it differs from the input.
bool RepairEml(std::string_view text, std::string& output);
bool StripEml(std::string_view text, std::string& output);

}  // namespace quillfen
