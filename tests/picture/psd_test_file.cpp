/*
 * Builds a small Photoshop-style document in memory from the fields of PsdTestFile, and Write puts
 * it on disk. Bytes lays down the fixed header, then the colour data and the layer section, each
 * behind a 32-bit length, then an empty image-resources block and the compression word. The planes
 * follow either copied as they stand or PackBits-coded row by row behind a table of 16-bit row
 * lengths. AppendBe16 and AppendBe32 write every number big-endian.
 */
#include "tests/picture/psd_test_file.h"

#include <fstream>
#include <stdexcept>

namespace picture_test {

// Only the low 16 bits of value are kept, high byte first: 0x1234 gives 0x12 then 0x34, and
// anything above bit 15 is dropped.
void AppendBe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The high half goes first, so 0x00010002 becomes 00 01 00 02.
void AppendBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  AppendBe16(out, value >> 16);
  AppendBe16(out, value & 0xFFFF);
}

// A run of 3 to 128 equal bytes becomes the header 257 - run and then the byte, so five 7s give
// 0xFC 0x07. Everything else becomes literal blocks of up to 128 bytes headed by length - 1, so
// pairs stay literal. An empty row gives no bytes.
std::vector<std::uint8_t> PackBits(const std::uint8_t* row, std::size_t size) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < size) {
    std::size_t run = 1;
    while (i + run < size && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // At i the triple test below fails, because run was under 3, so literal ends at least 1 and
    // literal - 1 never wraps.
    std::size_t literal = 0;
    while (i + literal < size && literal < 128) {
      const std::size_t at = i + literal;
      // The literal stops just before three equal bytes, so the next pass codes them as a run.
      if (at + 2 < size && row[at] == row[at + 1] && row[at] == row[at + 2]) break;
      ++literal;
    }
    out.push_back(static_cast<std::uint8_t>(literal - 1));
    out.insert(out.end(), row + i, row + i + literal);
    i += literal;
  }
  return out;
}

std::vector<std::uint8_t> PsdTestFile::Bytes() const {
  std::vector<std::uint8_t> out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  AppendBe16(out, channels);
  AppendBe32(out, height);
  AppendBe32(out, width);
  AppendBe16(out, depth);
  AppendBe16(out, colourMode);
  AppendBe32(out, static_cast<std::uint32_t>(colourData.size()));
  out.insert(out.end(), colourData.begin(), colourData.end());
  AppendBe32(out, 0);  // no image resources
  AppendBe32(out, static_cast<std::uint32_t>(layerSection.size()));
  out.insert(out.end(), layerSection.begin(), layerSection.end());
  AppendBe16(out, compression);
  // Any value other than 1 copies planes unchanged, whatever number was written as the
  // compression.
  if (compression != 1) {
    out.insert(out.end(), planes.begin(), planes.end());
    return out;
  }
  // For example, width 64 at depth 8 stores 64 bytes a row, and width 3 at depth 1 stores (3 + 7)
  // / 8 = 1.
  const std::size_t stored = rowBytes != 0 ? rowBytes : (std::size_t{width} * depth + 7) / 8;
  // Rows of every channel are counted together, and a trailing remainder shorter than one row is
  // dropped.
  const std::size_t rows = stored == 0 ? 0 : planes.size() / stored;
  std::vector<std::vector<std::uint8_t>> coded;
  for (std::size_t r = 0; r < rows; ++r) coded.push_back(PackBits(planes.data() + r * stored, stored));
  // All row lengths come first as one table, and then all coded rows, so coded is walked twice.
  for (const auto& row : coded) AppendBe16(out, static_cast<std::uint32_t>(row.size()));
  for (const auto& row : coded) out.insert(out.end(), row.begin(), row.end());
  return out;
}

void PsdTestFile::Write(const std::filesystem::path& path) const {
  const std::vector<std::uint8_t> bytes = Bytes();
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream check comes after the write, so a file that failed to open is reported here too.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace picture_test
