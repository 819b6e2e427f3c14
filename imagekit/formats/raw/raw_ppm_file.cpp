/*
 * Writes a LibRaw bitmap as a binary PGM or PPM file. Anything that is not a 1- or 3-colour
 * bitmap, and any file that cannot be opened, leaves nothing written.
 */
#include "imagekit/raw_ppm_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace imagekit {

void WritePpmFile(const libraw_processed_image_t* image, const std::filesystem::path& file) {
  if (image == nullptr || image->type != LIBRAW_IMAGE_BITMAP) return;
  if (image->colors != 1 && image->colors != 3) {
    std::fputs("Only monochrome and 3-color images supported for PPM output\n", stdout);
    return;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), std::fclose);
  if (!out) return;
  // colors/2+5 gives P5 for 1 colour and P6 for 3; the maximum value is 255 for 8 bits and 65535
  // for 16.
  std::fprintf(out.get(), "P%d\n%d %d\n%d\n", image->colors / 2 + 5, image->width, image->height,
               (1 << image->bits) - 1);
  if (image->bits != 16) {
    std::fwrite(image->data, 1, image->data_size, out.get());
    return;
  }
  // PNM wants 16-bit samples high byte first. The copy is rewritten pairwise, so an odd last byte
  // stays as copied.
  std::vector<unsigned char> swapped(image->data, image->data + image->data_size);
  for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
    std::uint16_t value = 0;
    std::memcpy(&value, image->data + i, 2);  // the machine's order
    swapped[i] = static_cast<unsigned char>(value >> 8);
    swapped[i + 1] = static_cast<unsigned char>(value);
  }
  std::fwrite(swapped.data(), 1, swapped.size(), out.get());
}

}  // namespace imagekit
