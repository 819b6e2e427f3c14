// JPEG files written by libjpeg with chosen sampling, restart interval, coding and progression,
// for the tests of the JPEG readers.
#pragma once

#include <cstdint>
#include <vector>

namespace imagekit_test {

struct JpegFixture {
  std::uint32_t width = 64;
  std::uint32_t height = 48;
  int components = 3;            // 1 grey, 3 YCbCr (or RGB), 4 CMYK
  int lumaH = 1, lumaV = 1;      // the first component's sampling; the others have 1 x 1
  int quality = 90;
  unsigned restartInterval = 0;  // MCUs
  bool optimise = false;
  bool progressive = false;
  bool arithmetic = false;
  bool rgb = false;              // three components stored as RGB (Adobe transform 0)
  bool tiles = false;            // one colour per 16 x 16 tile instead of busy pixels
  // A scan for each component in turn (progressive: its DC scan, then its AC scan) instead of
  // scans holding every component.
  bool scanPerComponent = false;
};

// The fixture's picture (busy pixels, or flat tiles) as libjpeg writes it.
std::vector<std::uint8_t> EncodeJpeg(const JpegFixture& f);

}  // namespace imagekit_test
