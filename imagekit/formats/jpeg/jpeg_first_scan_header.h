// The segments before the first scan of a Huffman-coded JPEG, read for the decoder at one
// eighth of the size: a sequential file's first scan holds the whole picture, a progressive
// file's the DC coefficients (the block means).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imagekit/byte_reader.h"

namespace imagekit {

// The natural (row by row) index of each zigzag position.
inline constexpr std::array<std::uint8_t, 64> kZigzagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// One Huffman table as the file declares it: how many codes of each length 1 to 16, and
// the symbols in code order.
struct HuffmanTableSpec {
  std::array<std::uint8_t, 16> countsByLength{};
  std::vector<std::uint8_t> symbols;
  bool defined = false;
};

struct ScanComponent {
  std::uint8_t id = 0;
  std::uint8_t horizontalSampling = 1;  // 1 to 4
  std::uint8_t verticalSampling = 1;    // 1 to 4
  std::array<std::uint16_t, 64> quantisers{};  // its quantisation table, in natural (row) order
  std::uint8_t dcTable = 0;             // 0 to 3
  std::uint8_t acTable = 0;             // 0 to 3
};

struct JpegFirstScanHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<ScanComponent> components;  // in the scan's order: one (grey) or three (YCbCr)
  std::array<HuffmanTableSpec, 4> dcTables;
  std::array<HuffmanTableSpec, 4> acTables;
  bool progressive = false;           // the scan holds the DC coefficients alone
  unsigned dcShift = 0;               // their point transform: the low bits still to come
  std::uint32_t restartInterval = 0;  // MCUs between restart markers, 0 for none
  std::size_t scanStart = 0;          // offset of the entropy-coded data
  int exifOrientation = 0;            // 1 to 8, 0 when no EXIF block holds one
  unsigned densityUnit = 0;           // from the JFIF segment: 0 none, 1 per inch, 2 per cm
  unsigned xDensity = 1;
  unsigned yDensity = 1;
};

enum class HeaderReading {
  kReady,           // the header is read and the scan starts at scanStart
  kNotTaken,        // another kind of file, or a malformed segment or table
  kNeedsMoreBytes,  // the bytes end before the first scan
};

// Reads the segments up to the first scan. Takes only an 8-bit Huffman-coded file whose
// first scan holds every component, one grey component or three YCbCr ones (files that say
// RGB, CMYK and YCCK are not taken): a baseline or extended sequential file, or a
// progressive one whose first scan is of DC coefficients.
HeaderReading ReadJpegFirstScanHeader(ByteSpan data, JpegFirstScanHeader& header);

}  // namespace imagekit
