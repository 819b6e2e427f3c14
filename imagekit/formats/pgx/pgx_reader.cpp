/*
 * Reads a PGX file into an 8-bit grey picture. The text header gives the byte order ("ML" for
 * big-endian, "LM" for little-endian), an optional sign, the bit depth (1 to 16) and the width and
 * height. Samples follow as one byte each up to 8 bits deep, and two bytes each above that. Signed
 * samples are shifted up by half the range, clamped, and scaled to 0..255.
 */
#include <cctype>

#include "imagekit/cut_file.h"
#include "imagekit/formats/pgx/pgx.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

bool SkipBlanks(ByteReader& reader) {
  bool any = false;
  while (reader.Remaining() > 0 && (reader.Rest()[0] == ' ' || reader.Rest()[0] == '\t')) {
    reader.Skip(1);
    any = true;
  }
  return any;
}

// Returns false when no digit is found, or as soon as the value passes `limit`. The check runs on
// a 64-bit sum, so it stops long before that sum could overflow.
bool ReadNumber(ByteReader& reader, std::uint32_t limit, std::uint32_t& value) {
  SkipBlanks(reader);
  std::uint64_t number = 0;
  std::size_t digits = 0;
  while (reader.Remaining() > 0 && std::isdigit(reader.Rest()[0])) {
    number = number * 10 + (reader.U8() - '0');
    if (number > limit) return false;
    ++digits;
  }
  value = static_cast<std::uint32_t>(number);
  return digits > 0;
}

}  // namespace

bool DecodePgx(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  ByteReader reader(data);
  // After "PG" at least one blank is required before the byte-order letters.
  if (reader.U8() != 'P' || reader.U8() != 'G' || !SkipBlanks(reader)) {
    error = "PGX: not a PGX file";
    return false;
  }
  const std::uint8_t first = reader.U8(), second = reader.U8();
  const bool bigEndian = first == 'M' && second == 'L';
  if (!bigEndian && !(first == 'L' && second == 'M')) {
    error = "PGX: not a PGX file";
    return false;
  }
  SkipBlanks(reader);
  bool isSigned = false;
  // A '+' or '-' is consumed when present, and only '-' marks the samples as signed.
  if (reader.Remaining() > 0 && (reader.Rest()[0] == '+' || reader.Rest()[0] == '-')) isSigned = reader.U8() == '-';
  std::uint32_t depth = 0, width = 0, height = 0;
  if (!ReadNumber(reader, 16, depth) || depth == 0 || !ReadNumber(reader, kMaxImageSide, width) ||
      !ReadNumber(reader, kMaxImageSide, height)) {
    error = "PGX: bad header";
    return false;
  }
  SkipBlanks(reader);
  // The single byte that ends the header is consumed whatever it is. When it is '\r' and a '\n'
  // follows, the '\n' is skipped as well.
  if (reader.U8() == '\r' && reader.Remaining() > 0 && reader.Rest()[0] == '\n') reader.Skip(1);
  if (!CheckImageSize(width, height, error)) {
    error = "PGX: " + error;
    return false;
  }
  const unsigned sampleBytes = depth <= 8 ? 1 : 2;
  // Dividing by the height and the width compares the bytes available per sample without forming
  // the product width × height × bytes.
  if (reader.Remaining() / height / width < sampleBytes) {
    error = TruncatedOrDamaged("PGX");
    return false;
  }
  if (!image.Create(width, height, 8)) {
    error = image.GetLastError();
    return false;
  }
  const std::uint32_t maxValue = (1u << depth) - 1;
  // For a signed depth of 12 the offset is 2048, which maps -2048..2047 onto 0..4095.
  const std::int64_t offset = isSigned ? (std::int64_t{1} << (depth - 1)) : 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = image.GetRow(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      std::int64_t sample = sampleBytes == 1 ? reader.U8() : (bigEndian ? reader.U16Be() : reader.U16Le());
      // The raw byte or 16-bit word is read as a two's-complement number of its own width before
      // the offset is added.
      if (isSigned) sample = (sampleBytes == 1 ? std::int8_t(sample) : std::int16_t(sample)) + offset;
      sample = sample < 0 ? 0 : sample > maxValue ? maxValue : sample;
      // Scaling rounds to nearest. At depth 12, sample 4095 gives 255 and sample 2048 gives
      // (2048·255 + 2047) / 4095 = 128.
      row[x] = static_cast<std::uint8_t>((sample * 255 + maxValue / 2) / maxValue);
    }
  }
  return true;
}

}  // namespace imagekit
