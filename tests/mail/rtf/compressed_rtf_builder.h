// Compressed RTF property values for tests: the stored form, and the compressed form written
// with literals only (a valid stream with its CRC, the end marker and no back references).
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

std::string StoredRtfProperty(std::string_view rtf);
std::string LiteralCompressedRtfProperty(std::string_view rtf);

}  // namespace testsupport
