// The node database reader against files of known contents written by the PST writer, the
// real fixtures, and damaged copies.
#include "mail/ndb/ndb_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <thread>

#include "mail/ndb/block_encoding.h"
#include "mail/ndb/block_index.h"
#include "mail/ndb/format_layout.h"
#include "tests/mail/ndb/file_bytes.h"
#include "tests/mail/ndb/pattern_bytes.h"
#include "tests/mail/ndb/sealed_page.h"
#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/ndb_writer.h"

namespace {

using ndb::Bytes;

using ndbtest::PatternBytes;

std::unique_ptr<ndb::NdbFile> OpenBytes(const Bytes& bytes, std::string& refusal) {
  return ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
}

// A file with values of one block and of an XBLOCK, a two-level subnode tree and enough
// nodes for a node B-tree of several levels.
class WrittenFile : public ::testing::Test {
 protected:
  static constexpr size_t kSmall = 700;
  static constexpr size_t kMedium = 3 * 8176 + 5;
  static constexpr size_t kSubnodes = 800;            // beyond one SLBLOCK
  static constexpr uint32_t kNodes = 1500;

  static void SetUpTestSuite() {
    scratch_ = new testsupport::ScratchFolder();
    path_ = scratch_->path() / "written.pst";
    pstwriter::NdbWriter writer(path_);
    small_ = writer.WriteStream(PatternBytes(kSmall, 1));
    medium_ = writer.WriteStream(PatternBytes(kMedium, 2));
    std::vector<pstwriter::SubnodeEntry> subnodes;
    for (uint32_t i = 0; i < kSubnodes; ++i) subnodes.push_back({0x1000 + i * 32 + 0x1F, small_, 0});
    subnodeTree_ = writer.WriteSubnodeTree(subnodes);
    for (uint32_t i = 0; i < kNodes; ++i) {
      writer.AddNode({(0x400 + i) << 5 | 0x04, i % 2 ? medium_ : small_, i == 7 ? subnodeTree_ : 0,
                      0x122});
    }
    writer.Finish();
    bytes_ = new Bytes(ndbtest::ReadBytesOf(path_));
  }
  static void TearDownTestSuite() {
    delete bytes_;
    delete scratch_;
  }

  static inline testsupport::ScratchFolder* scratch_ = nullptr;
  static inline std::filesystem::path path_;
  static inline Bytes* bytes_ = nullptr;
  static inline uint64_t small_ = 0, medium_ = 0, subnodeTree_ = 0;
};

TEST_F(WrittenFile, ReadsNodesValuesAndSubnodesAsWritten) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(path_, refusal);
  ASSERT_TRUE(file) << refusal;
  EXPECT_EQ(file->Header().format, ndb::FileFormat::Unicode);
  EXPECT_EQ(file->Header().encoding, ndb::BlockEncoding::None);
  ASSERT_EQ(file->Nodes().size(), kNodes);
  for (uint32_t i = 0; i < kNodes; ++i) {
    const ndb::NodeEntry* node = file->FindNode((0x400 + i) << 5 | 0x04);
    ASSERT_NE(node, nullptr) << i;
    EXPECT_EQ(node->dataBid, i % 2 ? medium_ : small_);
    EXPECT_EQ(node->parentNid, 0x122u);
  }
  EXPECT_EQ(file->FindNode(0x123), nullptr);
  EXPECT_EQ(file->ReadData(small_), PatternBytes(kSmall, 1));
  EXPECT_EQ(file->ReadData(medium_), PatternBytes(kMedium, 2));
  EXPECT_EQ(file->ReadDataBlocks(medium_).size(), 4u);

  std::vector<ndb::SubnodeEntry> subnodes = file->ReadSubnodes(subnodeTree_);
  ASSERT_EQ(subnodes.size(), kSubnodes);
  EXPECT_EQ(subnodes.front().nid, 0x101Fu);
  EXPECT_EQ(subnodes.back().nid, 0x1000 + (kSubnodes - 1) * 32 + 0x1F);
  EXPECT_EQ(subnodes.back().dataBid, small_);
  EXPECT_TRUE(file->ReadSubnodes(0).empty());
  EXPECT_TRUE(file->ReadData(0).empty());
  EXPECT_THROW(file->ReadBlock(0xFFFFF0), ndb::FormatError);
}

// A value of more blocks than one XBLOCK lists goes under an XXBLOCK.
TEST(NdbDataTree, ReadsAValueUnderAnXXBlock) {
  constexpr size_t kLarge = 1030 * 8176 + 17;
  testsupport::ScratchFolder scratch;
  std::filesystem::path path = scratch.path() / "large.pst";
  uint64_t bid = 0;
  {
    pstwriter::NdbWriter writer(path);
    bid = writer.WriteStream(PatternBytes(kLarge, 3));
    writer.AddNode({0x21, bid, 0, 0});
    writer.Finish();
  }
  std::string refusal;
  auto file = ndb::NdbFile::Open(path, refusal);
  ASSERT_TRUE(file) << refusal;
  EXPECT_EQ(file->ReadBlock(bid)[1], 2);  // two levels
  EXPECT_EQ(file->ReadDataBlocks(bid).size(), 1031u);
  EXPECT_EQ(file->ReadData(bid), PatternBytes(kLarge, 3));
}

// Nodes added in no order, more than the writer keeps in memory, all land in the node B-tree
// in key order, and the writer's work file leaves nothing behind in the folder.
TEST(NdbNodeTree, FindsEveryNodeAddedOutOfOrder) {
  constexpr uint32_t kCount = 30011;  // prime: the stride below visits every index once
  testsupport::ScratchFolder scratch;
  std::filesystem::path path = scratch.path() / "scrambled.pst";
  {
    pstwriter::NdbWriter writer(path);
    uint64_t bid = writer.WriteStream(PatternBytes(40, 5));
    for (uint32_t i = 0; i < kCount; ++i) {
      uint32_t index = (i * 7919u) % kCount;
      writer.AddNode({(0x10000 + index) << 5 | 0x04, bid, 0, 0x8000 + index});
    }
    writer.Finish();
  }
  std::vector<std::filesystem::path> leftOver;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) leftOver.push_back(entry.path());
  EXPECT_EQ(leftOver, std::vector<std::filesystem::path>{path});
  std::string refusal;
  auto file = ndb::NdbFile::Open(path, refusal);
  ASSERT_TRUE(file) << refusal;
  ASSERT_EQ(file->Nodes().size(), kCount);
  EXPECT_TRUE(std::is_sorted(file->Nodes().begin(), file->Nodes().end(),
                             [](const ndb::NodeEntry& a, const ndb::NodeEntry& b) { return a.nid < b.nid; }));
  for (uint32_t index = 0; index < kCount; index += 13) {
    const ndb::NodeEntry* node = file->FindNode((0x10000 + index) << 5 | 0x04);
    ASSERT_NE(node, nullptr) << index;
    EXPECT_EQ(node->parentNid, 0x8000 + index);
  }
}

// A file of thousands of small blocks (sizes 8 to 57), so that its block tree has thousands of
// leaves, opened; its block ids in writing order.
class ManyBlocks : public ::testing::Test {
 protected:
  static constexpr size_t kBlocks = 9000;

  void SetUp() override {
    const std::filesystem::path path = scratch_.path() / "many.pst";
    {
      pstwriter::NdbWriter writer(path);
      for (size_t i = 0; i < kBlocks; ++i) {
        bids_.push_back(writer.WriteStream(PatternBytes(8 + i % 50, static_cast<uint8_t>(i))));
      }
      writer.AddNode({0x21, bids_.front(), 0, 0});
      writer.Finish();
    }
    std::string refusal;
    file_ = ndb::NdbFile::Open(path, refusal);
    ASSERT_TRUE(file_) << refusal;
  }

  testsupport::ScratchFolder scratch_;
  std::vector<uint64_t> bids_;
  std::unique_ptr<ndb::NdbFile> file_;
};

// Entries found early are found alike while later look-ups decode thousands more leaves.
TEST_F(ManyBlocks, EntriesFoundEarlyAreFoundAlikeAsManyLeavesAreRead) {
  std::vector<std::optional<ndb::BlockEntry>> found;
  for (uint64_t bid : bids_) found.push_back(file_->FindBlock(bid));
  for (size_t i = 0; i < kBlocks; i += 7) {
    ASSERT_TRUE(found[i].has_value()) << i;
    EXPECT_EQ(found[i]->bid, bids_[i]) << i;
    EXPECT_EQ(found[i]->size, 8 + i % 50) << i;
    EXPECT_EQ(file_->FindBlock(bids_[i]), found[i]) << i;
  }
  const size_t last = kBlocks - 1;
  EXPECT_EQ(file_->ReadData(bids_[last]), PatternBytes(8 + last % 50, static_cast<uint8_t>(last)));
}

// Threads that look blocks up and read them side by side, each holding runs of its own (and
// more threads than there are runs of one's own), race to decode the same leaves: each finds
// the one entry every other thread finds for an id, and reads the block's bytes.
TEST_F(ManyBlocks, ThreadsReadingSideBySideFindTheSameEntries) {
  constexpr size_t kThreads = 10;
  std::vector<std::vector<std::optional<ndb::BlockEntry>>> found(kThreads, std::vector<std::optional<ndb::BlockEntry>>(kBlocks));
  std::vector<size_t> badReads(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const ndb::NdbFile::RunHold runs(*file_);
      // Each thread starts at its own place and walks the ids forwards or backwards.
      for (size_t step = 0; step < kBlocks; ++step) {
        const size_t shifted = (step + t * kBlocks / kThreads) % kBlocks;
        const size_t i = t % 2 == 0 ? shifted : kBlocks - 1 - shifted;
        found[t][i] = file_->FindBlock(bids_[i]);
        if (file_->ReadBlock(bids_[i]) != PatternBytes(8 + i % 50, static_cast<uint8_t>(i))) ++badReads[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(badReads[t], 0u) << t;
    for (size_t i = 0; i < kBlocks; ++i) {
      ASSERT_TRUE(found[t][i].has_value()) << t << " " << i;
      ASSERT_EQ(found[t][i], found[0][i]) << t << " " << i;
      ASSERT_EQ(found[t][i]->bid, bids_[i]) << t << " " << i;
    }
  }
}

// With a cache far smaller than the tree, threads looking blocks up in different orders
// (pages given up and read again all the time) find what a walk of the whole tree finds, and
// nothing for ids the tree does not hold.
TEST_F(ManyBlocks, ASmallCacheFindsWhatTheWholeTreeHolds) {
  const std::vector<ndb::BlockEntry>& all = file_->Blocks();
  ASSERT_EQ(all.size(), kBlocks);
  const Bytes bytes = ndbtest::ReadBytesOf(scratch_.path() / "many.pst");
  const std::unique_ptr<ndb::ByteSource> source = ndb::MemorySource(bytes);
  ndb::BlockIndex index(*source, file_->Header().format, file_->Header().blockTreeRoot, 1);
  constexpr size_t kThreads = 4;
  std::vector<size_t> wrong(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      constexpr size_t kStrides[kThreads] = {1, 7, 11, 13};  // prime to kBlocks: every entry once
      const size_t stride = kStrides[t];
      for (size_t step = 0; step < all.size(); ++step) {
        const ndb::BlockEntry& expected = all[(step * stride + t * 101) % all.size()];
        if (index.Find(expected.bid) != expected) ++wrong[t];
        if (index.Find(expected.bid + 4).has_value() &&
            !std::binary_search(all.begin(), all.end(), ndb::BlockEntry{expected.bid + 4},
                                [](const ndb::BlockEntry& a, const ndb::BlockEntry& b) { return a.bid < b.bid; })) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0u) << t;
  EXPECT_EQ(index.All(), all);
}

// A block tree of 4 KiB pages, one per level, whose every entry points at the one page below:
// each look-up of a new id passes pages through entries no look-up passed before.
Bytes TreeRepeatingItsPages(unsigned levels) {
  constexpr size_t kPage = 4096;
  constexpr unsigned kEntries = 169;
  const auto store = [](uint8_t* at, uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  };
  Bytes file((levels + 1) * kPage, 0);
  for (unsigned level = 0; level <= levels; ++level) {
    uint8_t* page = &file[level * kPage];
    for (unsigned i = 0; i < kEntries; ++i) {
      uint8_t* entry = page + i * 24;
      if (level == 0) {
        store(entry, (uint64_t{1} << 62) + 2 * i, 8);  // ids far above the ones looked up
        store(entry + 16, 8, 2);
      } else {
        store(entry, i == 0 ? 0 : (uint64_t{i} * 17 + level) * 2, 8);
        store(entry + 8, 1000 + level, 8);
        store(entry + 16, (level - 1) * kPage, 8);
      }
    }
    store(page + 4056, kEntries, 2);
    store(page + 4058, kEntries, 2);
    page[4060] = 24;
    page[4061] = static_cast<uint8_t>(level);
    page[4072] = page[4073] = 0x80;
    // The root is named with block id 1, each page below by the entries of the one above it.
    ndbtest::SealTreePage(page, ndb::LayoutOf(ndb::FileFormat::Unicode4k), level == levels ? 1 : 1001 + level);
  }
  return file;
}

// Such a tree takes no more memory than the cache holds: look-ups through it end, finding
// nothing, and the walk of the whole tree, which would visit more pages than the file
// holds, is refused as damage.
TEST(NdbBlockIndex, ATreeRepeatingItsPagesIsRefusedNotGrown) {
  constexpr unsigned kLevels = 16;
  const Bytes file = TreeRepeatingItsPages(kLevels);
  const std::unique_ptr<ndb::ByteSource> source = ndb::MemorySource(file);
  ndb::BlockIndex index(*source, ndb::FileFormat::Unicode4k, {1, kLevels * 4096});
  for (uint64_t bid = 0; bid < 169 * 17 * 2; bid += 2) EXPECT_FALSE(index.Find(bid).has_value()) << bid;
  EXPECT_THROW(index.All(), ndb::FormatError);
}

// Every byte is decoded the way it was stored: the inverse of the R table for permute, the
// three-table round keyed on the block id for cyclic.
TEST(BlockEncoding, TablesAreInversePermutationsAndDecodingUndoesEncoding) {
  auto tables = ndb::EncodingTables();
  for (int x = 0; x < 256; ++x) EXPECT_EQ(tables[512 + tables[x]], x);
  Bytes plain = PatternBytes(300, 9);
  Bytes permuted = plain;
  for (uint8_t& b : permuted) b = tables[b];
  ndb::DecodeBlock(ndb::BlockEncoding::Permute, 4, permuted);
  EXPECT_EQ(permuted, plain);
  // The cyclic round is its own inverse.
  Bytes cyclic = plain;
  ndb::DecodeBlock(ndb::BlockEncoding::Cyclic, 0x12345678, cyclic);
  EXPECT_NE(cyclic, plain);
  ndb::DecodeBlock(ndb::BlockEncoding::Cyclic, 0x12345678, cyclic);
  EXPECT_EQ(cyclic, plain);
}

void PutLe(Bytes& bytes, size_t at, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Damage that the header or the B-tree walk catches: Open refuses with a reason.
TEST_F(WrittenFile, RefusesDamagedHeadersAndTrees) {
  std::string refusal;
  auto sound = OpenBytes(*bytes_, refusal);
  ASSERT_TRUE(sound) << refusal;
  uint64_t nodeRoot = sound->Header().nodeTreeRoot.offset;
  // A byte of the root changed, its checksum made right.
  const auto resealed = [=, &sound](Bytes& b, size_t at, int value) {
    b[nodeRoot + at] = static_cast<uint8_t>(value);
    ndbtest::SealTreePage(&b[nodeRoot], ndb::LayoutOf(sound->Header().format), sound->Header().nodeTreeRoot.bid);
  };

  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"cut to the header", [](Bytes& b) { b.resize(300); }, "cut short"},
      {"empty", [](Bytes& b) { b.clear(); }, "not a mailbox"},
      {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, "not a mailbox"},
      {"4 KiB pages named, 512-byte pages stored", [](Bytes& b) { PutLe(b, 10, 36, 2); }, "B-tree"},
      {"unknown version", [](Bytes& b) { PutLe(b, 10, 99, 2); }, "version 99"},
      {"unknown encoding", [](Bytes& b) { b[513] = 7; }, "encoding"},
      {"root past the end", [](Bytes& b) { PutLe(b, 224, b.size() + 512, 8); }, "outside"},
      {"root misaligned", [](Bytes& b) { PutLe(b, 224, 0x4400 + 8, 8); }, "B-tree"},
      {"cut inside the node tree", [=](Bytes& b) { b.resize(nodeRoot + 100); }, "outside"},
      {"page of the wrong type", [=](Bytes& b) { b[nodeRoot + 496] = 0x80; }, "wrong type"},
      {"another page's id", [=](Bytes& b) { b[nodeRoot + 504] ^= 0x04; }, "not the page its parent names"},
      {"entry size wrong", [=](Bytes& b) { resealed(b, 490, 40); }, "do not fit"},
      {"too many entries", [=](Bytes& b) { resealed(b, 488, 200); }, "do not fit"},
      {"level out of order", [=](Bytes& b) { resealed(b, 491, b[nodeRoot + 491] + 1); }, "levels"},
  };
  for (const Case& c : cases) {
    Bytes damaged = *bytes_;
    c.damage(damaged);
    refusal.clear();
    EXPECT_EQ(OpenBytes(damaged, refusal), nullptr) << c.name;
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.name << ": " << refusal;
  }
}

// Damage inside blocks surfaces as FormatError on the read that meets it.
TEST_F(WrittenFile, DamagedBlocksRaiseFormatErrors) {
  std::string refusal;
  auto sound = OpenBytes(*bytes_, refusal);
  ASSERT_TRUE(sound);
  const std::optional<ndb::BlockEntry> xblock = sound->FindBlock(medium_);
  const std::optional<ndb::BlockEntry> subnodes = sound->FindBlock(subnodeTree_);
  const std::optional<ndb::BlockEntry> data = sound->FindBlock(small_);
  ASSERT_TRUE(xblock && subnodes && data);

  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    uint64_t read;
    bool checkToo = false;  // the trailer's check value damaged as well
  };
  const size_t check = data->offset + 768 - 12;
  const Case cases[] = {
      {"data tree total", xblock->offset + 4, 0x01, medium_},
      {"data tree type", xblock->offset, 0x07, medium_},
      {"data tree level", xblock->offset + 1, 0x02, medium_},
      {"data tree count", xblock->offset + 2, 0xFF, medium_},
      {"trailer size", data->offset + 768 - 16, 0x00, small_, true},
      {"trailer id", data->offset + 768 - 8, 0x55, small_, true},
      {"subnode level", subnodes->offset + 1, 0x03, subnodeTree_},
      {"subnode type", subnodes->offset, 0x01, subnodeTree_},
  };
  for (const Case& c : cases) {
    Bytes damaged = *bytes_;
    damaged[c.at] = c.value;
    if (c.checkToo) damaged[check] ^= 0x10;
    auto file = OpenBytes(damaged, refusal);
    ASSERT_TRUE(file) << c.name;
    EXPECT_THROW(
        {
          if (c.read == subnodeTree_) file->ReadSubnodes(c.read);
          else file->ReadData(c.read);
        },
        ndb::FormatError)
        << c.name;
  }
}

// A trailer whose size or block id was damaged still proves its data whole by its check
// value, and the block is read; one whose data were damaged as well, or a block zeroed with its
// trailer, is refused.
TEST_F(WrittenFile, DamagedTrailerFieldsAreReadOnTheirCheckValue) {
  std::string refusal;
  auto sound = OpenBytes(*bytes_, refusal);
  ASSERT_TRUE(sound);
  const std::optional<ndb::BlockEntry> data = sound->FindBlock(small_);
  ASSERT_TRUE(data);
  const size_t trailer = data->offset + 768 - 16;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool read;
  };
  const Case cases[] = {
      {"size", [=](Bytes& b) { b[trailer] ^= 0x04; }, true},
      {"block id", [=](Bytes& b) { b[trailer + 9] ^= 0x20; }, true},
      {"size and block id", [=](Bytes& b) { b[trailer] = 0; b[trailer + 8] = 0; }, true},
      {"data and block id", [=](Bytes& b) { b[data->offset + 100] ^= 0x01; b[trailer + 9] ^= 0x20; }, false},
      {"zeroed", [=](Bytes& b) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(data->offset), 768, 0); }, false},
  };
  for (const Case& c : cases) {
    Bytes damaged = *bytes_;
    c.damage(damaged);
    auto file = OpenBytes(damaged, refusal);
    ASSERT_TRUE(file) << c.name;
    if (c.read) {
      EXPECT_EQ(file->ReadData(small_), PatternBytes(kSmall, 1)) << c.name;
    } else {
      EXPECT_THROW(file->ReadData(small_), ndb::FormatError) << c.name;
    }
  }
}

// Bytes flipped anywhere: every read either answers or raises FormatError.
TEST_F(WrittenFile, FlippedBytesNeverBreakTheReader) {
  for (size_t step = 0; step < 64; ++step) {
    Bytes& damaged = *bytes_;  // flipped in place and restored: the file is large
    size_t at = (step * 2654435761u) % std::min<size_t>(damaged.size(), 0x40000);
    damaged[at] ^= 0xA5;
    std::string refusal;
    if (auto file = OpenBytes(damaged, refusal)) {
      std::set<std::pair<uint64_t, uint64_t>> values;  // nodes share their values
      for (const ndb::NodeEntry& node : file->Nodes()) values.emplace(node.dataBid, node.subnodeBid);
      for (const auto& [data, subnodes] : values) {
        try {
          file->ReadData(data);
          file->ReadSubnodes(subnodes);
        } catch (const ndb::FormatError&) {
        }
      }
    }
    damaged[at] ^= 0xA5;
  }
}

// A smallest ANSI file: one node whose data block is stored with the permute encoding.
Bytes SmallAnsiFile(const Bytes& plain) {
  Bytes file(0x4A00, 0);
  std::copy_n("!BDN", 4, file.begin());
  PutLe(file, 10, 14, 2);       // ANSI version
  PutLe(file, 168, 0x4A00, 4);  // end of file
  PutLe(file, 184, 1, 4);       // node tree root page
  PutLe(file, 188, 0x4400, 4);
  PutLe(file, 192, 2, 4);       // block tree root page
  PutLe(file, 196, 0x4600, 4);
  file[461] = 1;  // permute
  const size_t nodePage = 0x4400, blockPage = 0x4600, block = 0x4800;
  PutLe(file, nodePage, 0x21, 4);       // node id
  PutLe(file, nodePage + 4, 0x24, 4);   // data block id
  PutLe(file, nodePage + 12, 0x21, 4);  // parent
  const uint8_t nodeMeta[] = {1, 31, 16, 0, 0x81, 0x81};  // count, room, size, level; type
  std::copy(std::begin(nodeMeta), std::end(nodeMeta), file.begin() + nodePage + 496);
  PutLe(file, blockPage, 0x24, 4);
  PutLe(file, blockPage + 4, block, 4);
  PutLe(file, blockPage + 8, plain.size(), 2);
  const uint8_t blockMeta[] = {1, 41, 12, 0, 0x80, 0x80};
  std::copy(std::begin(blockMeta), std::end(blockMeta), file.begin() + blockPage + 496);
  const ndb::FormatLayout& layout = ndb::LayoutOf(ndb::FileFormat::Ansi);
  ndbtest::SealTreePage(&file[nodePage], layout, 1);
  ndbtest::SealTreePage(&file[blockPage], layout, 2);
  for (size_t i = 0; i < plain.size(); ++i) file[block + i] = ndb::EncodingTables()[plain[i]];
  PutLe(file, block + 64 - 12, plain.size(), 2);  // trailer: size, signature, id, check
  PutLe(file, block + 64 - 8, 0x24, 4);
  return file;
}

// A source in memory whose reads fail from `readableTo` on, as a file cut short after its open.
class CutSource : public ndb::ByteSource {
 public:
  explicit CutSource(const Bytes& bytes) : inner_(ndb::MemorySource(bytes)) {}
  uint64_t Size() const override { return inner_->Size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    return offset + out.size() <= readableTo && inner_->ReadAt(offset, out);
  }
  uint64_t readableTo = UINT64_MAX;

 private:
  std::unique_ptr<ndb::ByteSource> inner_;
};

// Blocks alongside the reads of others are handed on only where a read holds them whole: not
// before, between or behind the reads, not across a read's end, not from a read that failed,
// and none larger than a block may be.
TEST_F(WrittenFile, BlocksAlongsideAreHandedOnlyWhereAReadHoldsThemWhole) {
  auto owned = std::make_unique<CutSource>(*bytes_);
  CutSource& source = *owned;
  std::string refusal;
  const auto file = ndb::NdbFile::Open(std::move(owned), refusal);
  ASSERT_TRUE(file) << refusal;
  // Four leaves side by side, the first three of two pages each: the first two make one read,
  // the last (of a few bytes) another.
  const std::vector<ndb::BlockEntry> leaves = file->DataLeaves(medium_);
  ASSERT_EQ(leaves.size(), 4u);
  const uint64_t footprint = ndb::BlockFootprint(ndb::LayoutOf(file->Header().format), leaves[0].size);
  for (size_t i = 1; i < leaves.size(); ++i) ASSERT_EQ(leaves[i].offset, leaves[i - 1].offset + footprint);
  std::vector<ndb::BlockEntry> blocks = leaves;
  const uint32_t within = 4, before = 5, acrossTheEnd = 6, behind = 7, between = 2, tooLarge = 8;
  blocks.push_back(leaves[1]);
  blocks.push_back({leaves[0].bid, leaves[0].offset - 512, 100, 0});
  blocks.push_back({leaves[1].bid, leaves[1].offset + 16, leaves[1].size, 0});
  blocks.push_back({leaves[3].bid, leaves[3].offset + footprint, 100, 0});
  // Inside the first read, yet larger than a block may be.
  blocks.push_back({leaves[0].bid, leaves[0].offset, static_cast<uint16_t>(footprint + 4000), 0});
  const std::vector<uint32_t> order{0, 1, 3};
  const std::vector<uint32_t> alongside{before, tooLarge, within, acrossTheEnd, between, behind};

  struct Case {
    const char* name;
    uint64_t readableTo;
    std::set<uint32_t> read;
    std::set<uint32_t> handed;
  };
  const Case cases[] = {
      {"whole file", UINT64_MAX, {0, 1, 3}, {within}},
      {"cut inside the first read", leaves[1].offset + 100, {}, {}},
      {"cut inside the last read", leaves[3].offset + 8, {0, 1}, {within}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source.readableTo = c.readableTo;
    std::set<uint32_t> read;
    std::set<uint32_t> looked;
    std::set<uint32_t> handed;
    const ndb::NdbFile::BlocksAlongside nearby{
        alongside,
        [&](uint32_t at, std::span<const uint8_t> head) {
          looked.insert(at);
          const Bytes value = PatternBytes(kMedium, 2);
          EXPECT_TRUE(std::equal(head.begin(), head.end(), value.begin() + (at == within ? 8176 : 0)));
          return true;
        },
        [&](uint32_t at, std::span<const uint8_t> block) {
          handed.insert(at);
          EXPECT_EQ(Bytes(block.begin(), block.end()), file->ReadDataLeaf(leaves[1]));
        }};
    file->ReadBlocksInFileOrder(
        blocks, order, [&](uint32_t at, std::span<const uint8_t>) { read.insert(at); }, &nearby);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(looked, c.handed);
    EXPECT_EQ(handed, c.handed);
  }
}

TEST(NdbAnsi, ReadsThe32BitLayout) {
  Bytes plain = PatternBytes(40, 5);
  Bytes bytes = SmallAnsiFile(plain);
  std::string refusal;
  auto file = OpenBytes(bytes, refusal);
  ASSERT_TRUE(file) << refusal;
  EXPECT_EQ(file->Header().format, ndb::FileFormat::Ansi);
  EXPECT_EQ(file->Header().encoding, ndb::BlockEncoding::Permute);
  ASSERT_EQ(file->Nodes().size(), 1u);
  EXPECT_EQ(file->Nodes().front().parentNid, 0x21u);
  EXPECT_EQ(file->ReadData(file->Nodes().front().dataBid), plain);
  bytes[0x4600 + 498] = 16;  // block entries of the wrong size
  EXPECT_EQ(OpenBytes(bytes, refusal), nullptr);
}

// A root outside the file, as in one cut short, leaves no node or block to be found: the open
// says so, so that no other reader is tried on it. Other refusals do not.
TEST_F(WrittenFile, ARootOutsideTheFileLeavesNothingToFind) {
  std::string refusal;
  auto sound = OpenBytes(*bytes_, refusal);
  ASSERT_TRUE(sound) << refusal;
  const uint64_t nodeRoot = sound->Header().nodeTreeRoot.offset;
  const uint64_t blockRoot = sound->Header().blockTreeRoot.offset;
  const Bytes ansi = SmallAnsiFile(PatternBytes(40, 5));
  struct Case {
    const char* name;
    Bytes bytes;
    bool nothingToFind;
  };
  const Case cases[] = {
      {"cut before the node index's root", Bytes(bytes_->begin(), bytes_->begin() + nodeRoot), true},
      {"cut before the block index's root", Bytes(bytes_->begin(), bytes_->begin() + blockRoot), true},
      {"ANSI, cut before its roots", Bytes(ansi.begin(), ansi.begin() + 0x4000), true},
      {"ANSI, cut between its roots", Bytes(ansi.begin(), ansi.begin() + 0x4600), true},
      {"unknown version", [&] {
         Bytes b = *bytes_;
         PutLe(b, 10, 99, 2);
         return b;
       }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool rootDamaged = !c.nothingToFind;
    EXPECT_EQ(ndb::NdbFile::Open(ndb::MemorySource(c.bytes), refusal, &rootDamaged), nullptr);
    EXPECT_EQ(rootDamaged, c.nothingToFind) << refusal;
  }
}

const std::filesystem::path kFixtures = TAMBLET_FIXTURE_DIR;

// The real mailbox: permute-encoded, its nodes and blocks as the engine's library lists them.
TEST(NdbFixture, ReadsEveryNodeOfTheRealMailbox) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(kFixtures / "enron.pst", refusal);
  ASSERT_TRUE(file) << refusal;
  EXPECT_EQ(file->Header().encoding, ndb::BlockEncoding::Permute);
  ASSERT_NE(file->FindNode(0x21), nullptr);   // message store
  ASSERT_NE(file->FindNode(0x122), nullptr);  // root folder
  size_t messages = 0;
  for (const ndb::NodeEntry& node : file->Nodes()) {
    if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage) ++messages;
    EXPECT_NO_THROW(file->ReadData(node.dataBid)) << std::hex << node.nid;
    EXPECT_NO_THROW(file->ReadSubnodes(node.subnodeBid)) << std::hex << node.nid;
  }
  EXPECT_GE(messages, 71u);  // the messages the engine's folder tree holds
  // Folder nodes and their parents as the engine's library reports them.
  const std::pair<uint32_t, uint32_t> folders[] = {
      {0x8022, 0x122},  {0x8062, 0x8022}, {0x8082, 0x8022}, {0x80A2, 0x8082},
      {0x80C2, 0x80A2}, {0x80E2, 0x80A2}, {0x8102, 0x80A2}, {0x8122, 0x80A2},
      {0x8042, 0x122},  {0x2223, 0x122},
  };
  for (const auto& [nid, parent] : folders) {
    const ndb::NodeEntry* node = file->FindNode(nid);
    ASSERT_NE(node, nullptr) << std::hex << nid;
    EXPECT_EQ(node->parentNid, parent) << std::hex << nid;
  }
  // The store's property block starts with a heap signature once decoded.
  Bytes store = file->ReadData(file->FindNode(0x21)->dataBid);
  ASSERT_GE(store.size(), 4u);
  EXPECT_EQ(store[2], 0xEC);
  EXPECT_EQ(store[3], 0xBC);
}

// Offline stores with 4 KiB pages: larger pages and blocks, wider block entries and
// trailers, and blocks stored deflated.
TEST(NdbFixture, ReadsOfflineStoresWithLargePages) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(kFixtures / "pstextractortest@outlook.com.ost", refusal);
  ASSERT_TRUE(file) << refusal;
  EXPECT_EQ(file->Header().format, ndb::FileFormat::Unicode4k);
  ASSERT_NE(file->FindNode(0x122), nullptr);
  Bytes store = file->ReadData(file->FindNode(0x21)->dataBid);
  ASSERT_GE(store.size(), 4u);
  EXPECT_EQ(store[2], 0xEC);
  EXPECT_EQ(store[3], 0xBC);
  size_t deflated = 0;
  for (const ndb::BlockEntry& block : file->Blocks()) {
    if (block.inflatedSize == block.size) continue;
    ++deflated;
    EXPECT_EQ(file->ReadBlock(block.bid).size(), block.inflatedSize) << std::hex << block.bid;
  }
  EXPECT_GT(deflated, 0u);
  EXPECT_EQ(ndb::NdbFile::Open(kFixtures / "no-such.pst", refusal), nullptr);
}

}  // namespace
