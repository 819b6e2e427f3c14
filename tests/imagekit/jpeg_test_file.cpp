/*
 * Builds JPEG test files by running libjpeg's compressor over a synthetic picture into memory.
 * EncodeJpeg sets the size and colour space, lets jpeg_set_defaults choose the rest, then
 * overrides quality, luma sampling, restart interval, Huffman optimisation, arithmetic coding and
 * progression from the fixture. When a scan per component is asked for, its own scan script
 * replaces libjpeg's. Rows are generated by FixtureSample one at a time, and the buffer libjpeg
 * allocated is copied into a vector and freed.
 */
#include "tests/imagekit/jpeg_test_file.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace imagekit_test {
namespace {

// Busy pixels, so that most blocks carry many AC codes; or flat tiles.
std::uint8_t FixtureSample(std::uint32_t x, std::uint32_t y, int channel, bool tiles) {
  // Constant over each 16 x 16 tile, which covers a whole 4:2:0 MCU, so every luma and chroma
  // block inside a tile is flat.
  if (tiles) return static_cast<std::uint8_t>(((x / 16) * 97 + (y / 16) * 57 + channel * 71) % 256);
  std::uint32_t h = x * 374761393u + y * 668265263u + std::uint32_t(channel) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // The gradient reaches at most 199 and the hashed noise at most 55, so the sum stays within 254
  // and never wraps.
  return static_cast<std::uint8_t>((x * 3 + y * 2 + channel * 60) % 200 + (h >> 24) % 56);
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const JpegFixture& f) {
  jpeg_compress_struct encoder{};
  jpeg_error_mgr errors{};
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&encoder, &out, &size);
  encoder.image_width = f.width;
  encoder.image_height = f.height;
  encoder.input_components = f.components;
  encoder.in_color_space = f.components == 1 ? JCS_GRAYSCALE : f.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&encoder);
  if (f.rgb) jpeg_set_colorspace(&encoder, JCS_RGB);
  // Forcing baseline keeps every quantiser value within 1 to 255.
  jpeg_set_quality(&encoder, f.quality, TRUE);
  encoder.comp_info[0].h_samp_factor = f.lumaH;
  encoder.comp_info[0].v_samp_factor = f.lumaV;
  // All chroma components stay 1 x 1, so the luma factors alone set the subsampling.
  for (int c = 1; c < encoder.num_components; ++c) encoder.comp_info[c].h_samp_factor = encoder.comp_info[c].v_samp_factor = 1;
  encoder.restart_interval = f.restartInterval;
  encoder.optimize_coding = f.optimise;
  encoder.arith_code = f.arithmetic;
  if (f.progressive) jpeg_simple_progression(&encoder);
  std::vector<jpeg_scan_info> scans;
  // Progressive scans here are a DC scan (0 to 0) then an AC scan (1 to 63), both without
  // successive approximation; baseline takes all 64 coefficients in one scan.
  for (int c = 0; f.scanPerComponent && c < encoder.num_components; ++c) {
    if (f.progressive) {
      scans.push_back(jpeg_scan_info{1, {c}, 0, 0, 0, 0});
      scans.push_back(jpeg_scan_info{1, {c}, 1, DCTSIZE2 - 1, 0, 0});
    } else {
      scans.push_back(jpeg_scan_info{1, {c}, 0, DCTSIZE2 - 1, 0, 0});
    }
  }
  // The scan vector lives until the function returns, so the pointer libjpeg keeps stays valid
  // through compression.
  if (!scans.empty()) {
    encoder.scan_info = scans.data();
    encoder.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&encoder, TRUE);
  std::vector<std::uint8_t> row(std::size_t{f.width} * f.components);
  while (encoder.next_scanline < f.height) {
    for (std::uint32_t x = 0; x < f.width; ++x)
      for (int c = 0; c < f.components; ++c) row[x * f.components + c] = FixtureSample(x, encoder.next_scanline, c, f.tiles);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&encoder, rows, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace imagekit_test
