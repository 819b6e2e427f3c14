/*
 * Opens a libtiff writer that puts the file into the caller's vector through `memory`, and sets
 * the tags every test page shares. The photometric and planar tags are only defaults: a caller
 * changes them by setting the tag again before it writes any pixels.
 */
#include "tests/imagekit/tiff_test_file.h"

namespace imagekit_test {

imagekit::TiffHandle StartTiffPage(imagekit::TiffMemory& memory, std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                   std::uint32_t height, std::uint16_t bits, std::uint16_t samples,
                                   std::uint16_t compression) {
  memory.output = &bytes;
  imagekit::TiffHandle tiff = imagekit::OpenTiffMemory(memory, "w");
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  // One sample is read as grey and any other count as RGB, so a grey-and-alpha page must set its
  // photometric tag itself.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  return tiff;
}

}  // namespace imagekit_test
