// Loading EML files on the MIME library: a strict parse, then the repaired text, then the
// stripped text, before callers fall back to the tolerant reader.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "emlconv/mime_message.h"

namespace quillfen {

// Which text the MIME library accepted, or that none did.
enum class EmlRoad { kClean, kRepaired, kStripped, kTolerant };

// One parse under the strictness gate; error empty on success.
bool ParseEml(std::string_view text, MimeMessage& message, std::string& error);

// ParseEml of the text, then of RepairEml's text, then of StripEml's (each only when it
// changed the text); a header block ended by a line of blanks is ended there, and an
// encoded message/rfc822 body decoded, first. Fails with the first error + " (repair and strip both failed)"; road
// is then kTolerant.
bool LoadEmlText(std::string_view text, MimeMessage& message, std::string& error, EmlRoad& road);

// Reads the file ("Cannot read EML file.", "EML file is empty.") and loads its text.
bool LoadEml(const std::filesystem::path& path, MimeMessage& message, std::string& error);

}  // namespace quillfen
