// The node database as Outlook's own checks see it, which the two readers skip: header CRCs,
// allocation maps at their fixed places with valid trailers, B-tree pages and block trailers.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/byte_buffer.h"
#include "tools/pst_writer/file_layout.h"
#include "tools/pst_writer/mailbox_generator.h"
#include "tools/pst_writer/pst_checksum.h"

namespace fs = std::filesystem;
using pstwriter::ReadLe;

namespace {

// Callers keep offset within the file before reading.
const uint8_t* At(const std::string& file, uint64_t offset) {
  return reinterpret_cast<const uint8_t*>(file.data()) + offset;
}

// Reads `width` bytes little-endian at offset.
uint64_t Le(const std::string& file, uint64_t offset, size_t width) { return ReadLe(At(file, offset), width); }

TEST(PstChecksum, IsCrc32WithoutInversions) {
  const std::string text = "123456789";
  // The standard CRC-32 of this text is 0xCBF43926 with both inversions.
  EXPECT_EQ(pstwriter::PstCrc(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0xFFFFFFFFu) ^ 0xFFFFFFFFu,
            0xCBF43926u);
  // With no bytes and the default start, the result is 0.
  EXPECT_EQ(pstwriter::PstCrc(nullptr, 0), 0u);
  EXPECT_EQ(pstwriter::BlockSignature(0xd45a00, 0x5a1a), 0x00ce);
}

class WrittenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three allocation intervals and more nodes than one B-tree page holds.
    const fs::path path = scratch_.path() / "layout.pst";
    pstwriter::WriteGeneratedMailbox(path, {9, 3, 320, 2, 600, true, true});
    file_ = testsupport::ReadFileBytes(path);
  }

  // Every page of a B-tree, checked on the way; the file offsets of the leaf entries in order.
  void WalkBTree(uint64_t bid, uint64_t offset, uint8_t type, std::vector<uint64_t>& entries, int depth = 0) {
    ASSERT_LT(depth, 8);
    ASSERT_LE(offset + 512, file_.size());
    ASSERT_EQ(offset % 512, 0u);
    EXPECT_EQ(file_[offset + 496], static_cast<char>(type));
    EXPECT_EQ(file_[offset + 497], static_cast<char>(type));
    EXPECT_EQ(Le(file_, offset + 498, 2), pstwriter::BlockSignature(offset, bid));
    EXPECT_EQ(Le(file_, offset + 500, 4), pstwriter::PstCrc(At(file_, offset), 496));
    EXPECT_EQ(Le(file_, offset + 504, 8), bid);
    const uint8_t count = static_cast<uint8_t>(file_[offset + 488]);
    const uint8_t entrySize = static_cast<uint8_t>(file_[offset + 490]);
    const uint8_t level = static_cast<uint8_t>(file_[offset + 491]);
    // The maximum entry count is derived from the entry size. For example, 24-byte entries give
    // 20, which is 488 / 24 rounded down.
    EXPECT_EQ(static_cast<uint8_t>(file_[offset + 489]), 488 / entrySize);
    for (uint8_t i = 0; i < count; ++i) {
      const uint64_t entry = offset + uint64_t{i} * entrySize;
      if (level > 0) {
        WalkBTree(Le(file_, entry + 8, 8), Le(file_, entry + 16, 8), type, entries, depth + 1);
      } else {
        entries.push_back(entry);
      }
    }
  }

  testsupport::ScratchFolder scratch_;
  std::string file_;
};

TEST_F(WrittenFileTest, HeaderIsAUnicodeStoreWithValidChecksums) {
  // The checks below read up to byte 528.
  ASSERT_GE(file_.size(), 564u);
  EXPECT_EQ(file_.substr(0, 4), "!BDN");
  EXPECT_EQ(file_.substr(8, 2), "SM");
  EXPECT_EQ(Le(file_, 10, 2), 23u);
  // Two CRCs are checked, both starting at byte 8: one over 471 bytes stored at 4, and one over
  // 516 bytes stored at 524.
  EXPECT_EQ(Le(file_, 4, 4), pstwriter::PstCrc(At(file_, 8), 471));
  EXPECT_EQ(Le(file_, 524, 4), pstwriter::PstCrc(At(file_, 8), 516));
  EXPECT_EQ(static_cast<uint8_t>(file_[512]), 0x80);
  EXPECT_EQ(file_[513], 0);  // no encoding
  EXPECT_EQ(Le(file_, 180 + 4, 8), file_.size());  // end of file
  // The file must end on a whole interval, and the last AMap must start exactly one interval
  // before the end.
  EXPECT_EQ((file_.size() - pstwriter::kFirstAMapOffset) % pstwriter::kAMapCoverage, 0u);
  EXPECT_EQ(Le(file_, 180 + 12, 8), file_.size() - pstwriter::kAMapCoverage);  // last AMap
}

TEST_F(WrittenFileTest, EveryIntervalStartsWithItsMapsAndMarksWhatIsUsed) {
  // SetUp generates enough data for at least three intervals.
  const uint64_t intervals = (file_.size() - pstwriter::kFirstAMapOffset) / pstwriter::kAMapCoverage;
  ASSERT_GE(intervals, 3u);
  uint64_t freeBytes = 0;
  for (uint64_t index = 0; index < intervals; ++index) {
    SCOPED_TRACE(index);
    const uint64_t amap = pstwriter::IntervalStart(index);
    // An AMap page has type 0x84, a CRC over its 496 map bytes, and its own offset as its bid.
    EXPECT_EQ(static_cast<uint8_t>(file_[amap + 496]), 0x84);
    EXPECT_EQ(Le(file_, amap + 500, 4), pstwriter::PstCrc(At(file_, amap), 496));
    EXPECT_EQ(Le(file_, amap + 504, 8), amap);
    // 0xFF marks the first eight 64-byte units, 512 bytes in all.
    EXPECT_EQ(static_cast<uint8_t>(file_[amap]), 0xFF);  // the maps map themselves
    // Every eighth interval also holds a page of type 0x83 right after its AMap.
    if (index % 8 == 0) {
      EXPECT_EQ(static_cast<uint8_t>(file_[amap + 512 + 496]), 0x83);
      EXPECT_EQ(Le(file_, amap + 512 + 504, 8), amap + 512);
    }
    for (size_t byte = 0; byte < 496; ++byte) {
      const uint8_t bits = static_cast<uint8_t>(file_[amap + byte]);
      // Each clear bit is a free 64-byte unit. The sum over all intervals must equal the free
      // total stored in the header at 180 + 20.
      for (int bit = 0; bit < 8; ++bit) freeBytes += (bits & (0x80 >> bit)) ? 0 : 64;
    }
  }
  EXPECT_EQ(Le(file_, 180 + 20, 8), freeBytes);
}

TEST_F(WrittenFileTest, BTreesAreSortedAndEveryBlockHasAValidTrailer) {
  // The key is the first 8 bytes of each leaf entry.
  auto keys = [&](const std::vector<uint64_t>& entries) {
    std::vector<uint64_t> keys;
    for (uint64_t entry : entries) keys.push_back(Le(file_, entry, 8));
    return keys;
  };
  std::vector<uint64_t> nodes;
  WalkBTree(Le(file_, 180 + 36, 8), Le(file_, 180 + 44, 8), 0x81, nodes);
  const std::vector<uint64_t> nids = keys(nodes);
  EXPECT_TRUE(std::is_sorted(nids.begin(), nids.end()));
  EXPECT_GT(nodes.size(), 15u * 20u);  // more than two levels of node pages

  std::vector<uint64_t> blocks;
  WalkBTree(Le(file_, 180 + 52, 8), Le(file_, 180 + 60, 8), 0x80, blocks);
  const std::vector<uint64_t> ids = keys(blocks);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // No block id appears twice.
  EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()).size(), ids.size());
  for (uint64_t entry : blocks) {
    const uint64_t bid = Le(file_, entry, 8);
    const uint64_t offset = Le(file_, entry + 8, 8);
    const uint64_t size = Le(file_, entry + 16, 2);
    // A block is stored rounded up to 64 bytes, with its 16-byte trailer at the end. For example,
    // a 100-byte block occupies 128 bytes, and its trailer starts at offset + 112.
    const uint64_t trailer = offset + (size + 16 + 63) / 64 * 64 - 16;
    ASSERT_LE(trailer + 16, file_.size());
    EXPECT_EQ(Le(file_, trailer, 2), size);
    EXPECT_EQ(Le(file_, trailer + 2, 2), pstwriter::BlockSignature(offset, bid));
    EXPECT_EQ(Le(file_, trailer + 4, 4), pstwriter::PstCrc(At(file_, offset), size));
    EXPECT_EQ(Le(file_, trailer + 8, 8), bid);
  }
}

// Past about 2 GB the maps gain free page map pages; nothing may be allocated over them.
TEST(FileLayout, FreePageMapsBeyondTwoGigabytesAreReservedAndNeverMeetFreeMaps) {
  using pstwriter::MapPage;
  using pstwriter::MapPageOffset;
  // kSpan is 31,744, the number of intervals from one FPMap to the next.
  constexpr uint64_t kFirst = 8192;
  constexpr uint64_t kSpan = 496 * 64;
  EXPECT_EQ(MapPageOffset(kFirst, MapPage::FPMap), 0x7C004800u);  // after its AMap and PMap
  // In the next interval that has one, the FPMap again comes 1024 bytes in.
  EXPECT_EQ(MapPageOffset(kFirst + kSpan, MapPage::FPMap),
            pstwriter::IntervalStart(kFirst + kSpan) + 1024);
  // This list includes the neighbours just around kFirst and the last interval before kFirst +
  // kSpan.
  for (uint64_t index : {uint64_t{0}, uint64_t{128}, kFirst - 8, kFirst - 1, kFirst + 1, kFirst + 8,
                         kFirst + kSpan - 1})
    EXPECT_EQ(MapPageOffset(index, MapPage::FPMap), 0u) << index;
  // Any interval with an FPMap must have no FMap but must have a PMap.
  for (uint64_t index = 0; index < 4 * kSpan; ++index) {
    if (MapPageOffset(index, MapPage::FPMap) == 0) continue;
    EXPECT_EQ(MapPageOffset(index, MapPage::FMap), 0u) << index;
    EXPECT_NE(MapPageOffset(index, MapPage::PMap), 0u) << index;
  }

  // Fill the first 8192 intervals, then allocate into the one that holds the first FPMap.
  pstwriter::SpaceAllocator space;
  // 200,000-byte chunks are allocated until interval 8192 exists.
  const uint64_t chunk = 200000;
  while (space.IntervalCount() <= kFirst) space.Allocate(chunk, 64);
  const uint64_t start = pstwriter::IntervalStart(kFirst);
  // The three 512-byte map pages take 1536 bytes, so a chunk already sits right after them, and
  // the next 64 bytes follow that chunk.
  EXPECT_EQ(space.Allocate(64, 64), start + 1536 + chunk);
  const std::vector<uint8_t> bits = space.AMapBits(kFirst);
  // 3 × 8 units of 64 bytes = 1536 bytes, so these three bytes mark the three map pages as used.
  EXPECT_EQ(bits[0], 0xFF);
  EXPECT_EQ(bits[1], 0xFF);
  EXPECT_EQ(bits[2], 0xFF);
}

}  // namespace
