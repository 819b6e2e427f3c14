// Decoding a JPEG at one eighth of its size, what thumbnails need, several times faster than
// libjpeg's scaled decode and with its pixels: a block that gives one pixel (its mean) is
// read from its DC coefficient, and its AC codes are skipped several at a time without
// being decoded.
#pragma once

#include <filesystem>

#include "imagekit/byte_reader.h"
#include "imagekit/image.h"

namespace imagekit {

// How subsampled chroma is rebuilt.
enum class EighthChroma {
  kAsLibjpeg,   // libjpeg's pixels: chroma at half the sampling both ways through a 2 x 2 inverse DCT
  kBlockMeans,  // every block read as its mean, the quickest, for pictures shown much smaller
};

// Fills the image at ceil(width / 8) x ceil(height / 8) from a baseline (or extended
// sequential) Huffman-coded grey or YCbCr JPEG, with its density and EXIF orientation; with
// kBlockMeans, from a progressive one's first scan (its DC coefficients) as well, whose
// means then lack the low bits the later scans would add.
// Subsampled chroma is repeated over the pixels it covers, after a 2 x 2 inverse DCT where
// `chroma` asks for libjpeg's pixels and libjpeg uses one. False, with the
// image untouched, for any other kind of file and for damaged scan data (a code the
// tables lack, restart markers out of step, data that ends early): the caller then
// decodes the file the full way, which reports or repairs what it finds.
bool DecodeJpegAtEighth(ByteSpan data, CxImage& image, EighthChroma chroma = EighthChroma::kAsLibjpeg);

// The same from a file, read a piece at a time instead of whole; false as well when the file
// cannot be read.
bool DecodeJpegFileAtEighth(const std::filesystem::path& path, CxImage& image, EighthChroma chroma);

}  // namespace imagekit
