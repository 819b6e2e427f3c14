/*
 * Reads all six PNM kinds: plain (P1 to P3) and raw (P4 to P6) PBM, PGM and PPM. The PnmScanner
 * reads the header numbers, skipping whitespace and '#' comments. After the header, plain samples
 * are parsed as text, while raw samples follow exactly one whitespace byte. Bitmaps become 1-bit
 * pictures with white at index 0 and black at index 1. Grey and colour samples up to 65535 are
 * scaled to 8 bits, so grey becomes an 8-bit picture and colour a 24-bit one. Before the picture
 * is made, the input is checked to be long enough for the least that the samples could take.
 */
#include <algorithm>
#include <array>
#include <cctype>

#include "imagekit/cut_file.h"
#include "imagekit/formats/pnm/pnm.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

class PnmScanner {
 public:
  explicit PnmScanner(ByteSpan data) : data_(data) {}

  // Skips blanks and comments, then reads a decimal number no larger than `limit`.
  bool Number(std::uint32_t limit, std::uint32_t& value) {
    SkipBlanks();
    // Fails when no digit follows, so an empty or non-numeric field is refused rather than read as
    // 0.
    if (pos_ >= data_.size() || !std::isdigit(data_[pos_])) return false;
    std::uint64_t number = 0;
    while (pos_ < data_.size() && std::isdigit(data_[pos_])) {
      number = number * 10 + (data_[pos_++] - '0');
      // Stops as soon as the value passes `limit`, so the 64-bit sum cannot overflow.
      if (number > limit) return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
  }
  // A plain-PBM digit: one 0 or 1, blanks allowed around it.
  bool Bit(std::uint32_t& value) {
    SkipBlanks();
    // Digits are read one at a time, so "0110" gives four pixels with no blanks between them.
    if (pos_ >= data_.size() || (data_[pos_] != '0' && data_[pos_] != '1')) return false;
    value = data_[pos_++] - '0';
    return true;
  }
  // After the header: exactly one blank byte before raw samples.
  bool EndHeader() {
    // Any whitespace byte is accepted, but only one, because a raw sample may itself be a
    // whitespace value.
    if (pos_ >= data_.size() || !std::isspace(data_[pos_])) return false;
    ++pos_;
    return true;
  }
  ByteSpan Rest() const { return data_.subspan(pos_); }

 private:
  void SkipBlanks() {
    while (pos_ < data_.size()) {
      if (data_[pos_] == '#') {
        while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else if (std::isspace(data_[pos_])) {
        ++pos_;
      } else {
        break;
      }
    }
  }

  ByteSpan data_;
  std::size_t pos_ = 0;
};

struct PnmHeader {
  int kind = 0;  // 1..6
  // maxValue stays 1 for bitmaps, whose header has no maximum value.
  std::uint32_t width = 0, height = 0, maxValue = 1;
  int channels() const { return (kind == 3 || kind == 6) ? 3 : 1; }
  bool bitmap() const { return kind == 1 || kind == 4; }
  bool plain() const { return kind <= 3; }
};

std::uint8_t Scale(std::uint32_t sample, std::uint32_t maxValue) {
  if (sample >= maxValue) return 255;
  // Rounds to nearest. With a maximum of 1000, sample 500 gives (127500 + 500) / 1000 = 128.
  // Samples at or above the maximum give 255.
  return static_cast<std::uint8_t>((sample * 255u + maxValue / 2) / maxValue);
}

bool ReadPlainSamples(PnmScanner& scanner, const PnmHeader& header, CxImage& image) {
  const unsigned channels = header.channels();
  for (std::uint32_t y = 0; y < header.height; ++y) {
    std::uint8_t* row = image.GetRow(y);
    for (std::uint32_t x = 0; x < header.width; ++x) {
      for (unsigned c = 0; c < channels; ++c) {
        std::uint32_t sample = 0;
        if (header.bitmap() ? !scanner.Bit(sample) : !scanner.Number(65535, sample)) return false;
        if (header.bitmap()) {
          // The digit is the palette index, so 1 selects black.
          image.SetPixelIndex(x, y, static_cast<std::uint8_t>(sample));
        } else {
          row[std::size_t{x} * channels + c] = Scale(sample, header.maxValue);
        }
      }
    }
  }
  return true;
}

bool ReadRawSamples(ByteSpan samples, const PnmHeader& header, CxImage& image) {
  // Samples with a maximum above 255 take two bytes each, most significant byte first.
  const std::uint64_t bytesPerSample = header.maxValue > 255 ? 2 : 1;
  const std::uint64_t rowBytes = header.bitmap()
                                     ? PackedRowBytes(header.width, 1)
                                     : std::uint64_t{header.width} * header.channels() * bytesPerSample;
  // Dividing by the height checks the bytes per row without multiplying rowBytes by the height.
  if (samples.size() / header.height < rowBytes) return false;
  for (std::uint32_t y = 0; y < header.height; ++y) {
    const std::uint8_t* in = samples.data() + y * rowBytes;
    std::uint8_t* row = image.GetRow(y);
    if (header.bitmap()) {
      // Raw bitmap rows are copied packed, as they stand; each row starts on a byte boundary.
      std::copy_n(in, rowBytes, row);
      continue;
    }
    const std::size_t count = std::size_t{header.width} * header.channels();
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t sample = bytesPerSample == 2 ? (in[2 * i] << 8 | in[2 * i + 1]) : in[i];
      row[i] = Scale(sample, header.maxValue);
    }
  }
  return true;
}

}  // namespace

bool DecodePnm(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  if (data.size() < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6') {
    error = "PNM: not a PNM file";
    return false;
  }
  PnmHeader header;
  header.kind = data[1] - '0';
  // The scanner starts after the two-byte "Pn" magic.
  PnmScanner scanner(data.subspan(2));
  if (!scanner.Number(kMaxImageSide, header.width) || !scanner.Number(kMaxImageSide, header.height) ||
      (!header.bitmap() && (!scanner.Number(65535, header.maxValue) || header.maxValue == 0))) {
    error = "PNM: bad header";
    return false;
  }
  if (!CheckImageSize(header.width, header.height, error)) {
    error = "PNM: " + error;
    return false;
  }
  if (!header.plain() && !scanner.EndHeader()) {
    error = "PNM: bad header";
    return false;
  }
  // Every sample takes at least one byte of plain text, and raw rows are checked below.
  const std::uint64_t minimum = header.plain() ? std::uint64_t{header.width} * header.height * header.channels()
                                               : PackedRowBytes(header.width, 1) * header.height;
  if (scanner.Rest().size() < minimum) {
    error = TruncatedOrDamaged("PNM");
    return false;
  }
  // Bitmaps become 1 bit deep, grey 8, and colour 24.
  if (!image.Create(header.width, header.height, header.bitmap() ? 1 : header.channels() * 8)) {
    error = image.GetLastError();
    return false;
  }
  // Index 0 is white and index 1 is black, matching PBM, where 1 means black.
  if (header.bitmap()) image.SetPalette(std::array{RgbQuad{255, 255, 255, 255}, RgbQuad{0, 0, 0, 255}});
  const bool ok = header.plain() ? ReadPlainSamples(scanner, header, image)
                                 : ReadRawSamples(scanner.Rest(), header, image);
  if (!ok) {
    error = TruncatedOrDamaged("PNM");
    return false;
  }
  return true;
}

}  // namespace imagekit
