// JPEG 2000 reader and writer over OpenJPEG, as JP2 file and as bare code stream.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Either JP2 or a code stream, told apart by the signature.
bool DecodeJp2(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// Either JP2 or a code stream, told apart by the signature.
bool DecodeJpc(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// Lossless JP2 file.
bool EncodeJp2(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);
// Lossless code stream.
bool EncodeJpc(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace imagekit
