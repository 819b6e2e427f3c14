// What the writer keeps in its work file: records sorted in spilled runs and merged, reads
// across what is still buffered, and a table written through it as it is built in memory.
#include "tools/pst_writer/spilled_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/ltp_contexts.h"
#include "tools/pst_writer/write_error.h"

namespace {

using Sorter = pstwriter::SpilledSort<12>;

// The first 8 bytes hold the key little-endian and the last 4 the payload; the test expects
// records back in the order of that key.
Sorter::Record MakeRecord(uint64_t key, uint32_t payload) {
  Sorter::Record record{};
  pstwriter::PutLe(record.data(), key, 8);
  pstwriter::PutLe(record.data() + 8, payload, 4);
  return record;
}

struct SortCase {
  const char* name;
  std::vector<uint64_t> keys;
  size_t runRecords;
};

std::vector<uint64_t> Iota(size_t count, uint64_t first) {
  std::vector<uint64_t> keys(count);
  std::iota(keys.begin(), keys.end(), first);
  return keys;
}

// 4099 is prime and 7919 is not a multiple of it, so i × 7919 mod 4099 visits each value from 0 to
// 4098 once. The 2^40 offset puts the keys' set bits above the low four bytes.
std::vector<uint64_t> Scrambled(size_t count) {
  std::vector<uint64_t> keys;
  for (uint64_t i = 0; i < count; ++i) keys.push_back((i * 7919) % count + (uint64_t{1} << 40));
  return keys;
}

// Fifty keys from 1000, then seven from 3 to 9, then nine from 5000. With runs of 8, one run holds
// both the last high keys and the first earlier ones.
std::vector<uint64_t> AscendingThenEarlier() {
  std::vector<uint64_t> keys = Iota(50, 1000);
  std::vector<uint64_t> earlier = Iota(7, 3);
  keys.insert(keys.end(), earlier.begin(), earlier.end());
  std::vector<uint64_t> later = Iota(9, 5000);
  keys.insert(keys.end(), later.begin(), later.end());
  return keys;
}

TEST(SpilledSort, HandsEveryRecordOverInKeyOrderWithItsPayload) {
  const SortCase cases[] = {
      {"nothing", {}, 4},
      {"fewer than a run", {9, 2, 7}, 4},
      {"exactly one run", {4, 3, 2, 1}, 4},
      {"ascending, many runs", Iota(1001, 10), 8},
      {"descending", [] { auto k = Iota(333, 1); std::reverse(k.begin(), k.end()); return k; }(), 16},
      {"scrambled", Scrambled(4099), 64},
      {"ascending, then earlier keys", AscendingThenEarlier(), 8},
  };
  for (const SortCase& sortCase : cases) {
    SCOPED_TRACE(sortCase.name);
    testsupport::ScratchFolder scratch;
    pstwriter::WorkFile file(scratch.path());
    Sorter sorter(file, sortCase.runRecords);
    for (uint64_t key : sortCase.keys) sorter.Add(MakeRecord(key, static_cast<uint32_t>(key * 3 + 1)));
    // Size counts every added record before any sorted hand-over.
    EXPECT_EQ(sorter.Size(), sortCase.keys.size());

    std::vector<uint64_t> seen;
    sorter.ForEachSorted([&](const Sorter::Record& record) {
      uint64_t key = pstwriter::ReadLe(record.data(), 8);
      // The payload was stored in 4 bytes, so the expected value is key × 3 + 1 cut to 32 bits.
      EXPECT_EQ(pstwriter::ReadLe(record.data() + 8, 4), (key * 3 + 1) & 0xFFFFFFFF) << key;
      seen.push_back(key);
    });
    std::vector<uint64_t> expected = sortCase.keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    // The scratch folder must be empty even while the WorkFile is still in scope.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  }
}

// Five 40,000-byte chunks, each filled with its round number except a last byte of round + 100, so
// a read across a chunk's end shows both chunks.
TEST(WorkFile, ReadsBackWhatWasAppendedWhetherWrittenOrStillBuffered) {
  testsupport::ScratchFolder scratch;
  pstwriter::WorkFile file(scratch.path());
  pstwriter::Bytes chunk(40000);
  std::vector<uint64_t> starts;
  for (uint8_t round = 0; round < 5; ++round) {
    std::fill(chunk.begin(), chunk.end(), round);
    chunk.back() = static_cast<uint8_t>(round + 100);
    starts.push_back(file.Append(chunk));
  }
  EXPECT_EQ(file.Size(), 5 * chunk.size());
  pstwriter::WorkFileReader reader(file, 1000);
  for (uint8_t round = 0; round < 5; ++round) {
    // Starts two bytes before each chunk's end: the filler, then round + 100, then the next
    // chunk's first byte, round + 1. The last chunk has no successor, so only 2 bytes are read
    // there.
    pstwriter::ByteView bytes = reader.Read(starts[round] + chunk.size() - 2, 3 - (round == 4));
    EXPECT_EQ(bytes[0], round);
    EXPECT_EQ(bytes[1], round + 100);
    if (round < 4) {
      EXPECT_EQ(bytes[2], round + 1);
    }
  }
  // Two bytes from the last byte would run one past the end, which must throw rather than return
  // short data.
  EXPECT_THROW(reader.Read(file.Size() - 1, 2), pstwriter::PstWriteError);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// A table of more heap pages than the first page's fill levels cover (two more pages of fill
// levels) and rows over many blocks is the same file whether built in memory or through the
// work file.
TEST(WorkFile, TableWrittenThroughItIsTheTableBuiltInMemory) {
  constexpr size_t kRows = 10000;
  const std::vector<pstwriter::TableColumn> columns = {{0x0037, pstwriter::kTypeUnicode},
                                                       {0x0E08, pstwriter::kTypeInt32}};
  auto rowAt = [](size_t row) {
    std::string subject = "Subject " + std::to_string(row) + std::string(40 + row % 60, 'x');
    return pstwriter::TableRow{static_cast<uint32_t>((0x10000 + row) << 5 | 4),
                               {pstwriter::StringProperty(0x0037, subject),
                                pstwriter::Int32Property(0x0E08, static_cast<uint32_t>(row * 11))}};
  };
  testsupport::ScratchFolder scratch;
  auto write = [&](const std::string& name, bool throughWorkFile) {
    const std::filesystem::path path = scratch.path() / name;
    pstwriter::NdbWriter ndb(path);
    pstwriter::SubnodeList subnodes;
    uint64_t bid = 0;
    if (throughWorkFile) {
      pstwriter::WorkFile spill(scratch.path());
      // The table is built through the spill work file here and fully in memory below; both files
      // must come out identical.
      bid = pstwriter::WriteTableContext(ndb, columns, kRows, rowAt, subnodes, spill);
    } else {
      bid = ndb.WriteBlocks(pstwriter::BuildTableContext(ndb, columns, kRows, rowAt, subnodes));
    }
    ndb.AddNode({0x8022 | 0xE, bid, ndb.WriteSubnodeTree(subnodes.entries()), 0});
    ndb.Finish();
    return testsupport::ReadFileBytes(path);
  };
  const std::string inMemory = write("memory.pst", false);
  // The in-memory file must exceed 137 × 8192 = 1,122,304 bytes before the comparison means
  // anything.
  EXPECT_GT(inMemory.size(), 137u * 8192);
  // EXPECT_TRUE on == keeps a failure from printing both whole files.
  EXPECT_TRUE(inMemory == write("spilled.pst", true));
}

}  // namespace
