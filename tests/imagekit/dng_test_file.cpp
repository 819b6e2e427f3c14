/*
 * Builds a little-endian TIFF-structured DNG in memory for the tests. Each field is a tag, type,
 * count and value record, and AppendDirectory lays a list of them out as 12-byte entries, with
 * values over four bytes stored just after the directory. CameraFileWithPreview writes the header,
 * the preview directory, the sensor sub-directory, the preview pixels and the sensor samples, in
 * that order. It computes the offsets it stores from DirectorySize before writing anything, so
 * DirectorySize and AppendDirectory must pad values the same way.
 */
#include "tests/imagekit/dng_test_file.h"

#include <string>

namespace imagekit_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum FieldType : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kSRational = 10 };

// One directory entry; count is the number of values of its type, not bytes.
struct Field {
  std::uint16_t tag;
  FieldType type;
  std::uint32_t count;
  Bytes value;  // little-endian, count values of the type
};

// Appends the low size bytes of value, least significant first.
void PutLe(Bytes& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Field Shorts(std::uint16_t tag, std::initializer_list<std::uint32_t> values) {
  Field field{tag, kShort, static_cast<std::uint32_t>(values.size()), {}};
  for (const std::uint32_t value : values) PutLe(field.value, value, 2);
  return field;
}

Field Long(std::uint16_t tag, std::uint32_t value) {
  Field field{tag, kLong, 1, {}};
  PutLe(field.value, value, 4);
  return field;
}

Field Text(std::uint16_t tag, const std::string& text) {
  // The ASCII count includes the terminating zero appended next.
  Field field{tag, kAscii, static_cast<std::uint32_t>(text.size() + 1), Bytes(text.begin(), text.end())};
  field.value.push_back(0);
  return field;
}

// The directory's size with the values that do not fit in their entries.
std::size_t DirectorySize(const std::vector<Field>& fields) {
  // 2 bytes for the entry count, 12 per entry and 4 for the next-directory link. Each value over 4
  // bytes is added rounded up to an even length; the nine-rational colour matrix adds 72.
  std::size_t size = 2 + 12 * fields.size() + 4;
  for (const Field& field : fields) {
    if (field.value.size() > 4) size += (field.value.size() + 1) & ~std::size_t{1};
  }
  return size;
}

// Appends the directory (fields in ascending tag order), its outside values after it.
void AppendDirectory(Bytes& out, const std::vector<Field>& fields) {
  const std::size_t start = out.size();
  // Outside values start right after the next-directory link.
  std::size_t outside = start + 2 + 12 * fields.size() + 4;
  Bytes values;
  PutLe(out, static_cast<std::uint32_t>(fields.size()), 2);
  for (const Field& field : fields) {
    PutLe(out, field.tag, 2);
    PutLe(out, field.type, 2);
    PutLe(out, field.count, 4);
    if (field.value.size() <= 4) {
      // A value of up to 4 bytes sits in the entry itself, left-justified and zero-padded.
      Bytes inline_value = field.value;
      inline_value.resize(4, 0);
      out.insert(out.end(), inline_value.begin(), inline_value.end());
    } else {
      PutLe(out, static_cast<std::uint32_t>(outside + values.size()), 4);
      values.insert(values.end(), field.value.begin(), field.value.end());
      // Pads so the next outside value starts at an even offset, as DirectorySize assumes.
      if (values.size() % 2 != 0) values.push_back(0);
    }
  }
  PutLe(out, 0, 4);  // no next directory
  out.insert(out.end(), values.begin(), values.end());
}

}  // namespace

DngTestFile CameraFileWithPreview(std::uint32_t width, std::uint32_t height) {
  constexpr std::uint32_t kPreviewBytes = kDngPreviewWidth * kDngPreviewHeight * 3;
  // Two bytes per 16-bit sample; the product is 32-bit, as the stored byte count is.
  const std::uint32_t sensorBytes = width * height * 2;
  Field identityMatrix{50721, kSRational, 9, {}};  // ColorMatrix1
  for (int i = 0; i < 9; ++i) {
    // Numerator then denominator: i % 4 == 0 picks 0, 4 and 8, the diagonal of the 3 x 3 matrix,
    // giving 1/1 there and 0/1 elsewhere.
    PutLe(identityMatrix.value, i % 4 == 0 ? 1 : 0, 4);
    PutLe(identityMatrix.value, 1, 4);
  }
  // Offsets are filled in once the directories' sizes are known.
  std::vector<Field> preview = {Long(254, 1), Long(256, kDngPreviewWidth), Long(257, kDngPreviewHeight),
                                Shorts(258, {8, 8, 8}), Shorts(259, {1}), Shorts(262, {2}), Text(271, "Kitcam"),
                                Text(272, "Kitcam One"), Long(273, 0), Shorts(277, {3}), Long(278, kDngPreviewHeight),
                                Long(279, kPreviewBytes), Shorts(284, {1}), Long(330, 0),
                                Field{50706, kByte, 4, {1, 4, 0, 0}}, Text(50708, "Kitcam One"), identityMatrix};
  std::vector<Field> sensor = {Long(254, 0), Long(256, width), Long(257, height), Shorts(258, {16}), Shorts(259, {1}),
                               Shorts(262, {32803}), Long(273, 0), Shorts(277, {1}), Long(278, height),
                               Long(279, sensorBytes), Shorts(284, {1}), Shorts(33421, {2, 2}),
                               Field{33422, kByte, 4, {0, 1, 1, 2}}, Long(50717, 4095)};
  // The 8-byte header comes first, so the preview directory starts at 8. The sensor directory
  // follows it, then the preview pixels, then the sensor samples.
  const std::uint32_t sensorDirectory = 8 + static_cast<std::uint32_t>(DirectorySize(preview));
  const std::uint32_t previewData = sensorDirectory + static_cast<std::uint32_t>(DirectorySize(sensor));
  const std::uint32_t sensorData = previewData + kPreviewBytes;
  // Indices 8 and 13 are the preview's strip offset (273) and sub-directory offset (330), and
  // index 6 is the sensor's strip offset. Reordering either list means updating these indices.
  preview[8] = Long(273, previewData);
  preview[13] = Long(330, sensorDirectory);
  sensor[6] = Long(273, sensorData);

  DngTestFile file;
  Bytes& out = file.bytes;
  // "II" marks little-endian order, then 42, then the first directory's offset, 8.
  out = {'I', 'I', 42, 0};
  PutLe(out, 8, 4);
  AppendDirectory(out, preview);
  AppendDirectory(out, sensor);
  for (std::uint32_t i = 0; i < kDngPreviewWidth * kDngPreviewHeight; ++i) {
    out.insert(out.end(), {kDngPreviewColour.r, kDngPreviewColour.g, kDngPreviewColour.b});
  }
  file.sensorDataOffset = out.size();
  for (std::uint32_t y = 0; y < height; ++y) {
    // A ramp across each row, shifted by 8 per row and wrapped at 4096, so every sample stays
    // within the 4095 white level. For width 32, x 31 and y 0 give 3967.
    for (std::uint32_t x = 0; x < width; ++x) PutLe(out, (x * 4095 / width + y * 8) % 4096, 2);
  }
  return file;
}

}  // namespace imagekit_test
