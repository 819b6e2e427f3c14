// Decoding a JPEG at one eighth of its size, what thumbnails need, several times faster than
// libjpeg's scaled decode and with its pixels: a block that gives one pixel (its mean) is
// read from its DC coefficient, and its AC codes are skipped several at a time without
// being decoded.
#pragma once

#include "imagekit/byte_reader.h"
#include "imagekit/image.h"

namespace imagekit {

// Fills the image at ceil(width / 8) x ceil(height / 8) from a baseline (or extended
// sequential) Huffman-coded grey or YCbCr JPEG, with its density and EXIF orientation.
// Chroma at half the sampling both ways comes from a 2 x 2 inverse DCT, other subsampled
// chroma is repeated over the pixels it covers. False, with the
// image untouched, for any other kind of file and for damaged scan data (a code the
// tables lack, restart markers out of step, data that ends early): the caller then
// decodes the file the full way, which reports or repairs what it finds.
bool DecodeJpegAtEighth(ByteSpan data, CxImage& image);

}  // namespace imagekit
