// The compressed RTF of a message's RTF body property: the 16-byte header, the LZ77 form with
// its preset dictionary and CRC, and the stored uncompressed form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brantic {

// The RTF held in a compressed RTF property value; nullopt when the header is short, names
// an unknown form or sizes the data cannot hold, or when the CRC of the compressed form does
// not match. The output never exceeds the raw size the header declares.
std::optional<std::string> DecompressRtf(std::string_view property);

// The CRC-32 of compressed RTF (reflected polynomial 0xEDB88320, starting at 0, no final
// inversion), continued from `crc`.
std::uint32_t CompressedRtfCrc(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace brantic
