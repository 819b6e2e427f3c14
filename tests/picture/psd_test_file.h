// Writes small Photoshop documents for the tests: any header, planes raw or PackBits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace picture_test {

struct PsdTestFile {
  std::uint16_t channels = 3;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint16_t depth = 8;
  std::uint16_t colourMode = 3;
  std::uint16_t compression = 0;  // 0 raw, 1 PackBits
  std::vector<std::uint8_t> colourData;
  std::vector<std::uint8_t> layerSection;  // the layer and mask section's contents
  // Sample bytes, planar (all rows of channel 0, then channel 1...), each row as stored.
  std::vector<std::uint8_t> planes;
  // Bytes of one stored row; 0 takes width x depth / 8 rounded up.
  std::uint32_t rowBytes = 0;

  std::vector<std::uint8_t> Bytes() const;
  void Write(const std::filesystem::path& path) const;
};

// PackBits code of one row: repeats of three or more as runs, the rest as literals.
std::vector<std::uint8_t> PackBits(const std::uint8_t* row, std::size_t size);

void AppendBe16(std::vector<std::uint8_t>& out, std::uint32_t value);
void AppendBe32(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace picture_test
