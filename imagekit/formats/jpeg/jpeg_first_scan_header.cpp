/*
 * Walks a JPEG file's segments from the start-of-image marker to the first start-of-scan and fills
 * a JpegFirstScanHeader only for files the one-eighth decoder takes, asking for more bytes
 * whenever a segment runs past those given. Huffman tables go straight into the header.
 * Quantisers, per-component table numbers and the JFIF and Adobe facts wait in a local Markers
 * record until the scan header binds each component to its tables. Tables may come in any order
 * before the scan, and a later one of the same index replaces an earlier one.
 */
#include "imagekit/formats/jpeg/jpeg_first_scan_header.h"

#include <algorithm>
#include <cstring>

#include "imagekit/formats/jpeg/exif_orientation.h"

namespace imagekit {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kBaselineFrame = 0xC0;
constexpr std::uint8_t kExtendedFrame = 0xC1;
constexpr std::uint8_t kProgressiveFrame = 0xC2;
constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kQuantisationTables = 0xDB;
constexpr std::uint8_t kRestartInterval = 0xDD;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp14 = 0xEE;
constexpr unsigned kMaxBlocksInMcu = 10;  // libjpeg's own limit for an interleaved scan

bool IsOtherFrame(std::uint8_t marker) {
  // Lossless, hierarchical and arithmetic frames; C4, C8 and CC are not frames.
  return marker >= 0xC3 && marker <= 0xCF && marker != kHuffmanTables && marker != 0xC8 && marker != 0xCC;
}

bool StartsWith(ByteSpan payload, const char* text, std::size_t length) {
  return payload.size() >= length && std::memcmp(payload.data(), text, length) == 0;
}

// What the segments say besides the frame and the tables.
struct Markers {
  bool sawFrame = false;
  bool sawJfif = false;
  bool sawAdobe = false;
  std::uint8_t adobeTransform = 0;
  std::array<std::array<std::uint16_t, 64>, 4> quantisers{};  // natural order
  std::array<bool, 4> quantiserDefined{};
  // Filled in frame order; ReadScan reads it by the same position, as it takes scans only in that
  // order.
  std::vector<std::uint8_t> frameQuantTables;  // per frame component
};

bool ReadFrame(ByteReader segment, JpegFirstScanHeader& header, Markers& markers) {
  if (markers.sawFrame || segment.U8() != 8) return false;
  header.height = segment.U16Be();
  header.width = segment.U16Be();
  const unsigned count = segment.U8();
  if (header.width == 0 || header.height == 0 || (count != 1 && count != 3)) return false;
  for (unsigned i = 0; i < count; ++i) {
    ScanComponent component;
    component.id = segment.U8();
    const std::uint8_t sampling = segment.U8();
    component.horizontalSampling = sampling >> 4;
    component.verticalSampling = sampling & 15;
    const std::uint8_t table = segment.U8();
    if (component.horizontalSampling < 1 || component.horizontalSampling > 4 || component.verticalSampling < 1 ||
        component.verticalSampling > 4 || table > 3) {
      return false;
    }
    // Ids must differ because ReadScan matches scan components to frame components by id.
    for (const ScanComponent& other : header.components)
      if (other.id == component.id) return false;
    header.components.push_back(component);
    markers.frameQuantTables.push_back(table);
  }
  markers.sawFrame = true;
  return segment.Ok();
}

bool ReadHuffmanTables(ByteReader segment, JpegFirstScanHeader& header) {
  while (segment.Remaining() > 0) {
    const std::uint8_t kind = segment.U8();
    const unsigned tableClass = kind >> 4, index = kind & 15;
    if (tableClass > 1 || index > 3) return false;
    HuffmanTableSpec& table = tableClass == 0 ? header.dcTables[index] : header.acTables[index];
    unsigned total = 0;
    // Each count is stored and summed; the symbols taken next number exactly that total, e.g. 12
    // bytes for counts summing to 12.
    for (std::uint8_t& count : table.countsByLength) total += count = segment.U8();
    if (total > 256) return false;
    const ByteSpan symbols = segment.Take(total);
    if (!segment.Ok()) return false;
    table.symbols.assign(symbols.begin(), symbols.end());
    table.defined = true;
  }
  return true;
}

bool ReadQuantisationTables(ByteReader segment, Markers& markers) {
  while (segment.Remaining() > 0) {
    const std::uint8_t kind = segment.U8();
    const unsigned precision = kind >> 4, index = kind & 15;
    if (precision > 1 || index > 3) return false;
    // Entries arrive in zigzag order and land at their natural positions; precision 0 takes 64
    // single bytes, precision 1 takes 64 big-endian pairs.
    for (const std::uint8_t natural : kZigzagToNatural)
      markers.quantisers[index][natural] = precision == 0 ? segment.U8() : segment.U16Be();
    if (!segment.Ok()) return false;
    markers.quantiserDefined[index] = true;
  }
  return true;
}

void ReadApplicationSegment(std::uint8_t marker, ByteSpan payload, JpegFirstScanHeader& header, Markers& markers) {
  // The payload holds the five-byte identifier, two version bytes, the unit at 7 and big-endian X
  // and Y densities at 8 and 10, so 12 bytes are needed.
  if (marker == kApp0 && payload.size() >= 12 && StartsWith(payload, "JFIF", 5)) {
    markers.sawJfif = true;
    header.densityUnit = payload[7];
    header.xDensity = unsigned{payload[8]} << 8 | payload[9];
    header.yDensity = unsigned{payload[10]} << 8 | payload[11];
  } else if (marker == kApp1 && header.exifOrientation == 0) {
    header.exifOrientation = ExifOrientationFromApp1(payload);
  } else if (marker == kApp14 && payload.size() >= 12 && StartsWith(payload, "Adobe", 5)) {
    markers.sawAdobe = true;
    markers.adobeTransform = payload[11];
  }
}

// The colour space as libjpeg guesses it for three components: RGB is refused here.
bool SaysYCbCr(const JpegFirstScanHeader& header, const Markers& markers) {
  // One component never counts as RGB, and a JFIF segment means YCbCr. Otherwise an Adobe
  // transform of 0 means not YCbCr, and without either, ids R, G, B in that order mean RGB.
  if (header.components.size() != 3 || markers.sawJfif) return true;
  if (markers.sawAdobe) return markers.adobeTransform != 0;
  const auto& c = header.components;
  return !(c[0].id == 'R' && c[1].id == 'G' && c[2].id == 'B');
}

bool ReadScan(ByteReader segment, JpegFirstScanHeader& header, const Markers& markers) {
  if (!markers.sawFrame || segment.U8() != header.components.size()) return false;
  unsigned blocksInMcu = 0;
  for (std::size_t i = 0; i < header.components.size(); ++i) {
    ScanComponent& component = header.components[i];
    const std::uint8_t id = segment.U8(), tables = segment.U8();
    if (id != component.id) return false;  // scans in the frame's own component order only
    component.dcTable = tables >> 4;
    component.acTable = tables & 15;
    const std::uint8_t quant = markers.frameQuantTables[i];
    // A scan of DC coefficients has no use for its AC table.
    if (component.dcTable > 3 || component.acTable > 3 || !header.dcTables[component.dcTable].defined ||
        (!header.progressive && !header.acTables[component.acTable].defined) || !markers.quantiserDefined[quant]) {
      return false;
    }
    // Taken at the scan, so the table in force is the last one of that index defined before it.
    component.quantisers = markers.quantisers[quant];
    // E.g. 4:2:0 colour, luma 2 x 2 and chroma 1 x 1 each, gives 4 + 1 + 1 = 6 blocks, within the
    // limit of 10.
    blocksInMcu += unsigned{component.horizontalSampling} * component.verticalSampling;
  }
  const std::uint8_t spectralStart = segment.U8(), spectralEnd = segment.U8(), approximation = segment.U8();
  if (!segment.Ok() || spectralStart != 0) return false;
  if (header.progressive) {
    // The first pass over the DC coefficients: no earlier bits, at most 13 low bits to come.
    header.dcShift = approximation & 15;
    if (spectralEnd != 0 || (approximation >> 4) != 0 || header.dcShift > 13) return false;
  } else if (spectralEnd != 63 || approximation != 0) {
    return false;
  }
  // A one-component scan is not interleaved and has one block per MCU, so the limit does not apply
  // to it.
  return (header.components.size() == 1 || blocksInMcu <= kMaxBlocksInMcu) && SaysYCbCr(header, markers);
}

}  // namespace

HeaderReading ReadJpegFirstScanHeader(ByteSpan data, JpegFirstScanHeader& header) {
  header = JpegFirstScanHeader{};
  if (data.size() < 2) return HeaderReading::kNeedsMoreBytes;
  if (data[0] != 0xFF || data[1] != kStartOfImage) return HeaderReading::kNotTaken;
  Markers markers;
  std::size_t at = 2;
  while (at < data.size()) {
    if (data[at] != 0xFF) return HeaderReading::kNotTaken;
    while (at < data.size() && data[at] == 0xFF) ++at;  // fill bytes
    // Room is needed for the marker and its two length bytes; bytes that end in fill bytes ask for
    // more.
    if (at + 3 > data.size()) return HeaderReading::kNeedsMoreBytes;
    const std::uint8_t marker = data[at++];
    // End of image, a second start of image, TEM or a restart marker before any scan refuses the
    // file; none of these carries a length.
    if (marker == kEndOfImage || marker == kStartOfImage || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
      return HeaderReading::kNotTaken;
    // The big-endian length counts its own two bytes, hence a payload of length - 2 bytes from at
    // + 2.
    const std::size_t length = std::size_t{data[at]} << 8 | data[at + 1];
    if (length < 2) return HeaderReading::kNotTaken;
    if (at + length > data.size()) return HeaderReading::kNeedsMoreBytes;
    const ByteSpan payload = data.subspan(at + 2, length - 2);
    at += length;
    bool ok = true;
    if (marker == kBaselineFrame || marker == kExtendedFrame || marker == kProgressiveFrame) {
      ok = ReadFrame(ByteReader(payload), header, markers);
      header.progressive = marker == kProgressiveFrame;
    } else if (IsOtherFrame(marker)) {
      ok = false;
    } else if (marker == kHuffmanTables) {
      ok = ReadHuffmanTables(ByteReader(payload), header);
    } else if (marker == kQuantisationTables) {
      ok = ReadQuantisationTables(ByteReader(payload), markers);
    } else if (marker == kRestartInterval) {
      ok = payload.size() >= 2;
      if (ok) header.restartInterval = unsigned{payload[0]} << 8 | payload[1];
    } else if (marker == kStartOfScan) {
      if (!ReadScan(ByteReader(payload), header, markers)) return HeaderReading::kNotTaken;
      // at is now past the scan header, where the entropy-coded data begin.
      header.scanStart = at;
      return HeaderReading::kReady;
    } else {
      ReadApplicationSegment(marker, payload, header, markers);
    }
    if (!ok) return HeaderReading::kNotTaken;
  }
  return HeaderReading::kNeedsMoreBytes;
}

}  // namespace imagekit
