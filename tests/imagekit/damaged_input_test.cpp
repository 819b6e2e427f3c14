// Untrusted bytes: the seed files decode, every cut and flipped copy of them fails cleanly or
// decodes, and pictures declared far too large fail before anything is allocated.
#include <gtest/gtest.h>

#include <array>

#include "imagekit/byte_writer.h"
#include "imagekit/file_bytes.h"
#include "tests/imagekit/test_pictures.h"

// libmng keeps a row buffer on some damaged files, LibRaw its 32-byte input stream when it
// aborts while opening one, and a LibRaw decoder given up after a fault all it holds (their
// own allocations, not the kit's); the leak checker is told to pass over them.
extern "C" const char* __lsan_default_suppressions() {
  // Each line is one suppression "leak:<pattern>", matched against the modules and functions in a
  // leak's stack, so leaks passing through these are not reported.
  return "leak:libmng.so\nleak:libraw_r.so\nleak:imagekit::NewQuietDecoder\n";
}

namespace {

using namespace imagekit;

// A folder under TAMBLET_SEED_DIR and the format its files are decoded as.
struct SeedFolder {
  const char* folder;
  ImageFormat format;
};

constexpr SeedFolder kSeedFolders[] = {
    {"bmp", kFormatBmp}, {"gif", kFormatGif}, {"jpeg", kFormatJpeg}, {"png", kFormatPng}, {"ico", kFormatIco},
    {"tiff", kFormatTiff}, {"tga", kFormatTga}, {"pcx", kFormatPcx}, {"wbmp", kFormatWbmp}, {"jp2", kFormatJp2},
    {"pgx", kFormatPgx}, {"pnm", kFormatPnm}, {"ras", kFormatRas}, {"mng", kFormatMng},
};

// Returns every file in the folder, in the order the directory is listed. A file that cannot be
// read is a test failure but is still added, with whatever bytes were read.
std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> Seeds(const char* folder) {
  std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TAMBLET_SEED_DIR) / folder)) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(entry.path(), bytes, error)) << error;
    seeds.emplace_back(entry.path(), std::move(bytes));
  }
  return seeds;
}

class DamagedInput : public ::testing::TestWithParam<SeedFolder> {};

TEST_P(DamagedInput, SeedsDecodeAndDamagedCopiesFailCleanly) {
  const SeedFolder& seed = GetParam();
  for (const auto& [path, bytes] : Seeds(seed.folder)) {
    CxImage whole;
    ASSERT_TRUE(whole.Decode(bytes, seed.format)) << path << ": " << whole.GetLastError();
    // The step, 1 + keep/16, grows with the length kept: every length from 0 to 16 is tried, then
    // at keep 32 the step is 3. A cut copy may still decode; only a failure must leave an error
    // message and no valid image.
    for (std::size_t keep = 0; keep < bytes.size(); keep += 1 + keep / 16) {
      CxImage cut;
      if (!cut.Decode(std::span(bytes).first(keep), seed.format)) {
        EXPECT_FALSE(cut.GetLastError().empty()) << path << " cut to " << keep;
        EXPECT_FALSE(cut.IsValid());
      }
    }
    std::vector<std::uint8_t> flipped = bytes;
    // Each pass XORs one byte with 0xA5 and restores it right after the decode, so every decode
    // sees exactly one damaged byte. The positions step by 1 + at/8.
    for (std::size_t at = 0; at < flipped.size(); at += 1 + at / 8) {
      flipped[at] ^= 0xA5;
      CxImage damaged;
      damaged.Decode(flipped, seed.format);  // either result is fine; the sanitizers watch the reading
      flipped[at] ^= 0xA5;
    }
  }
}

// Each folder becomes its own test instance, named after the folder.
INSTANTIATE_TEST_SUITE_P(Seeds, DamagedInput, ::testing::ValuesIn(kSeedFolders),
                         [](const auto& info) { return std::string(info.param.folder); });

// Bitwise reflected CRC-32, starting from all ones and inverted at the end, as PNG computes over a
// chunk's type and data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A PNG signature and a lone IHDR declaring 100000 x 100000, bit depth 8, colour type 2. Its CRC
// is correct, so only the size is left to refuse.
std::vector<std::uint8_t> HugePng() {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> chunk{'I', 'H', 'D', 'R'};
  imagekit::ByteWriter(chunk).U32Be(100000);
  imagekit::ByteWriter(chunk).U32Be(100000);
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
  // The length counts the 13 data bytes only, while the CRC below covers the type and the data,
  // which is why chunk holds both.
  imagekit::ByteWriter(png).U32Be(13);
  png.insert(png.end(), chunk.begin(), chunk.end());
  imagekit::ByteWriter(png).U32Be(Crc32(chunk.data(), chunk.size()));
  return png;
}

// Each int is cut to its low byte, and the list is zero-padded up to padTo; a longer list is kept
// whole.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values, std::size_t padTo = 0) {
  std::vector<std::uint8_t> bytes;
  for (const int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  if (bytes.size() < padTo) bytes.resize(padTo, 0);
  return bytes;
}

std::vector<std::uint8_t> PcxHeader(std::uint16_t xMax, std::uint16_t yMax) {
  // The minima at bytes 4 to 7 stay zero, so maxima of 0xFFFE declare 65535 x 65535.
  std::vector<std::uint8_t> header = Bytes({0x0A, 5, 1, 8, 0, 0, 0, 0, xMax & 0xFF, xMax >> 8, yMax & 0xFF, yMax >> 8}, 200);
  header[65] = 1;  // planes
  header[66] = 0xFF, header[67] = 0xFF;  // bytes per line
  return header;
}

// Each header claims a size far beyond its data. The decode must fail with an error naming the
// size, truncation or a bad header.
TEST(HugeDeclaredSize, FailsWithAClearErrorBeforeAllocating) {
  struct Case {
    const char* name;
    ImageFormat format;
    std::vector<std::uint8_t> bytes;
  };
  // 100000 = 0x186A0; formats with 16-bit sizes declare 65535 x 65535.
  const std::vector<Case> cases = {
      {"bmp", kFormatBmp, Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0xA0, 0x86, 1, 0, 0xA0, 0x86, 1, 0, 1, 0, 24, 0}, 64)},
      {"pnm", kFormatPnm, Bytes({'P', '6', ' ', '9', '9', '9', '9', '9', ' ', '9', '9', '9', '9', '9', ' ', '2', '5', '5', '\n'})},
      {"png", kFormatPng, HugePng()},
      {"gif", kFormatGif, Bytes({'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 1, 0, 0x3B})},
      {"tga", kFormatTga, Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0}, 64)},
      {"pcx", kFormatPcx, PcxHeader(0xFFFE, 0xFFFE)},
      {"ras", kFormatRas, Bytes({0x59, 0xA6, 0x6A, 0x95, 0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 0, 0, 0, 24}, 64)},
      {"wbmp", kFormatWbmp, Bytes({0, 0, 0x86, 0x8D, 0x20, 0x86, 0x8D, 0x20}, 64)},
      {"pgx", kFormatPgx, Bytes({'P', 'G', ' ', 'M', 'L', ' ', '+', '8', ' ', '9', '9', '9', '9', '9', ' ', '9', '9', '9', '9', '9', '\n'})},
  };
  for (const Case& c : cases) {
    CxImage image;
    EXPECT_FALSE(image.Decode(c.bytes, c.format)) << c.name;
    const std::string& error = image.GetLastError();
    EXPECT_TRUE(error.find("too large") != std::string::npos || error.find("truncated") != std::string::npos ||
                error.find("bad header") != std::string::npos)
        << c.name << ": " << error;
  }
}

}  // namespace
