// Damage in a folder read over the node database costs the messages it spoils alone: a zeroed
// span of message data, of the folder's contents table, of the block index or of the file's
// first 64 KiB, and bit flips, each lose only the messages whose blocks they reach, counted in
// the folder's unreadable messages, on the whole read and on the window's pages alike, with
// the library's file never opened and every row the library's road salvages kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <set>
#include <span>
#include <sstream>
#include <vector>

#include "mail/archive/damage_flags.h"
#include "mail/archive/position_slices.h"
#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_manifest.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/folder_tree.h"
#include "mail/message/pst_message.h"
#include "mail/ndb/format_layout.h"
#include "mail/pff/guarded_pff_calls.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/ndb/file_bytes.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

using brantic::PstMessageInfo;
using testsupport::LargestFolder;
using testsupport::ManifestRun;
using testsupport::WriteManifestWithoutTheLibrary;

constexpr uint64_t kSpan = 4096;
// Unicode block B-tree pages: 512 bytes, the level at 491, the page type twice at 496.
constexpr uint64_t kPageSize = 512;
constexpr uint64_t kPageLevelAt = 491;
constexpr uint64_t kPageTypeAt = 496;
constexpr uint8_t kBlockTreePage = 0x80;
constexpr uint64_t kPageEntryCountAt = 488;
constexpr uint64_t kBlockEntrySize = 24;

// Where a case damages the file: bytes zeroed, bits flipped, and the message positions that
// lose their row.
struct Damage {
  std::vector<std::pair<uint64_t, uint64_t>> zeroed;  // offset, size
  std::vector<std::pair<uint64_t, int>> flipped;      // offset, bit
  std::set<int32_t> lost;
};

// The bytes every block of a node's data takes in the file: its leaves in order, then the top
// of its data tree.
std::vector<std::pair<uint64_t, uint64_t>> MessageBlocks(const ndb::NdbFile& file, const ndb::NodeEntry& node) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  const ndb::FormatLayout& layout = ndb::LayoutOf(file.Header().format);
  std::vector<ndb::Bytes> blocks;
  std::vector<ndb::BlockEntry> leaves;
  file.ReadDataBlocks(node.dataBid, blocks, leaves);
  if (const std::optional<ndb::BlockEntry> top = file.FindBlock(node.dataBid)) leaves.push_back(*top);
  for (const ndb::BlockEntry& leaf : leaves) spans.emplace_back(leaf.offset, ndb::BlockFootprint(layout, leaf.size));
  return spans;
}

// Zeroes the 4 KiB around `offset`; the messages with a block there are lost.
void ZeroSpanAround(const ndb::NdbFile& file, std::span<const ndb::NodeEntry* const> nodes, uint64_t offset,
                    Damage& damage) {
  const uint64_t from = offset / kSpan * kSpan;
  damage.zeroed.emplace_back(from, kSpan);
  for (size_t position = 0; position < nodes.size(); ++position) {
    for (const auto& [at, size] : MessageBlocks(file, *nodes[position])) {
      if (at < from + kSpan && at + size > from) damage.lost.insert(static_cast<int32_t>(position));
    }
  }
}

// The block B-tree's leaf page that lists `bid`, found among the file's pages.
uint64_t BlockTreeLeafListing(const ndb::Bytes& bytes, uint64_t bid) {
  for (uint64_t at = 0; at + kPageSize <= bytes.size(); at += kPageSize) {
    const uint8_t* page = bytes.data() + at;
    if (page[kPageTypeAt] != kBlockTreePage || page[kPageTypeAt + 1] != kBlockTreePage || page[kPageLevelAt] != 0) {
      continue;
    }
    for (uint64_t entry = 0; entry < page[kPageEntryCountAt]; ++entry) {
      if (ndb::LoadLe(page + entry * kBlockEntrySize, 8) == bid) return at;
    }
  }
  return 0;
}

class DamagedFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    runtime_ = new testsupport::ScratchRuntimeFolder();
    intact_ = runtime_->path() / "intact.pst";
    pstwriter::WriteGeneratedMailbox(intact_, {17, 1, kMessages, 0, 0, false, false});
  }
  static void TearDownTestSuite() {
    delete runtime_;
    runtime_ = nullptr;
  }

  // A copy of the intact mailbox with the damage a case places, given the file's nodes.
  std::filesystem::path DamagedCopy(const std::function<void(const ndb::NdbFile&, const ndb::Bytes&,
                                                             std::span<const ndb::NodeEntry* const>, Damage&)>& place,
                                    Damage& damage) {
    PstArchive probe;
    std::string error;
    EXPECT_TRUE(probe.Open(intact_, error, true)) << error;
    const int32_t folder = LargestFolder(probe);
    const auto nodes = probe.nodeDatabase->MessagesByFolder().MessagesOf(probe.folders[folder].identifier);
    ndb::Bytes bytes = ndbtest::ReadBytesOf(intact_);
    place(*probe.nodeDatabase, bytes, nodes, damage);
    for (const auto& [at, size] : damage.zeroed) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), size, 0);
    for (const auto& [at, bit] : damage.flipped) bytes[at] ^= static_cast<uint8_t>(1u << bit);
    const std::filesystem::path path = runtime_->path() / "damaged.pst";
    ndbtest::WriteBytesTo(path, bytes);
    return path;
  }

 protected:
  // Reads the folder whole or as the window does to its end, and checks what it lost.
  static void ExpectOnlyTheSpoiledLost(const std::filesystem::path& path, const Damage& damage, bool whole,
                                       const std::set<uint32_t>& salvagedByTheLibrary) {
    PstArchive archive;
    std::string error;
    ASSERT_TRUE(archive.Open(path, error, true)) << error;
    ASSERT_NE(archive.nodeDatabase, nullptr);
    const int32_t folder = LargestFolder(archive);
    if (whole) {
      ASSERT_TRUE(archive.LoadAllFolderMessages(folder, error)) << error;
    } else {
      for (int32_t pageRows = 100; !archive.IsFolderFullyLoaded(folder); pageRows = 2000) {
        const int32_t start = archive.GetLoadedMessageCount(folder);
        std::vector<PstMessageInfo> page;
        int32_t next = start;
        ASSERT_TRUE(archive.LoadMessagePage(folder, start, pageRows, next, page, error, true)) << error;
        // A page read again, as the window may, counts its damage once.
        std::vector<PstMessageInfo> again;
        ASSERT_TRUE(archive.LoadMessagePage(folder, start, pageRows, next, again, error, true)) << error;
        archive.AppendMessagePage(folder, std::move(page), next);
        if (next <= start) break;
      }
    }
    std::set<int32_t> positions;
    std::set<uint32_t> identifiers;
    for (int32_t index : archive.GetFolderMessageIndices(folder)) {
      positions.insert(archive.messages[static_cast<size_t>(index)].messageIndex);
      identifiers.insert(archive.messages[static_cast<size_t>(index)].identifier);
    }
    EXPECT_EQ(positions.size(), kMessages - damage.lost.size());
    for (int32_t position : damage.lost) EXPECT_EQ(positions.count(position), 0u) << position;
    EXPECT_EQ(archive.folders[folder].unreadableMessages, static_cast<int32_t>(damage.lost.size()));
    EXPECT_TRUE(std::includes(identifiers.begin(), identifiers.end(), salvagedByTheLibrary.begin(),
                              salvagedByTheLibrary.end()));
    EXPECT_EQ(archive.file, nullptr);
  }

  static std::set<uint32_t> LibraryRows(const std::filesystem::path& path) {
    PstArchive library;
    library.treeFromNodeDatabase = false;
    std::string error;
    EXPECT_TRUE(library.Open(path, error, true)) << error;
    std::set<uint32_t> identifiers;
    const int32_t folder = LargestFolder(library);
    if (!library.LoadAllFolderMessages(folder, error)) return identifiers;
    for (int32_t index : library.GetFolderMessageIndices(folder)) {
      identifiers.insert(library.messages[static_cast<size_t>(index)].identifier);
    }
    return identifiers;
  }

  // Enough messages for a whole read in slices on two threads.
  static constexpr uint64_t kMessages = 2 * kMinPositionsPerThread + 200;
  static inline testsupport::ScratchRuntimeFolder* runtime_ = nullptr;
  static inline std::filesystem::path intact_;
};

TEST_F(DamagedFolder, ADamagedBlockLosesOnlyItsMessages) {
  using Nodes = std::span<const ndb::NodeEntry* const>;
  struct Case {
    const char* name;
    std::function<void(const ndb::NdbFile&, const ndb::Bytes&, Nodes, Damage&)> place;
    size_t lostAtLeast;
  };
  const ndb::FormatLayout& layout = ndb::LayoutOf(ndb::FileFormat::Unicode);
  const auto trailerOf = [&layout](const ndb::NdbFile& file, const ndb::NodeEntry& node) {
    const ndb::BlockEntry block = *file.FindBlock(node.dataBid);
    return block.offset + ndb::BlockFootprint(layout, block.size) - layout.blockTrailerSize;
  };
  const Case cases[] = {
      {"message data",
       [](const ndb::NdbFile& file, const ndb::Bytes&, Nodes nodes, Damage& damage) {
         ZeroSpanAround(file, nodes, file.FindBlock(nodes[nodes.size() / 2]->dataBid)->offset, damage);
       },
       1},
      {"message data near the end and in the first 64 KiB",
       [](const ndb::NdbFile& file, const ndb::Bytes&, Nodes nodes, Damage& damage) {
         ZeroSpanAround(file, nodes, file.FindBlock(nodes[nodes.size() - 3]->dataBid)->offset, damage);
         ZeroSpanAround(file, nodes, 40 * 1024, damage);
       },
       1},
      {"contents table",
       [](const ndb::NdbFile& file, const ndb::Bytes&, Nodes nodes, Damage& damage) {
         const ndb::NodeEntry* table =
             file.FindNode(ndb::CompanionNid(nodes[0]->parentNid, ndb::kNodeTypeContentsTable));
         ASSERT_NE(table, nullptr);
         // The middle block of its rows, zeroed alone.
         const std::vector<std::pair<uint64_t, uint64_t>> blocks = MessageBlocks(file, *table);
         ASSERT_GT(blocks.size(), 2u);
         damage.zeroed.push_back(blocks[blocks.size() / 2]);
       },
       0},
      {"block index",
       [](const ndb::NdbFile&, const ndb::Bytes& bytes, Nodes nodes, Damage& damage) {
         const uint64_t bid = nodes[nodes.size() / 3]->dataBid;
         const uint64_t page = BlockTreeLeafListing(bytes, bid);
         ASSERT_NE(page, 0u);
         damage.zeroed.emplace_back(page, kPageSize);
         const uint8_t* entries = bytes.data() + page;
         std::set<uint64_t> listed;
         for (uint64_t entry = 0; entry < entries[kPageEntryCountAt]; ++entry) {
           listed.insert(ndb::LoadLe(entries + entry * kBlockEntrySize, 8));
         }
         for (size_t position = 0; position < nodes.size(); ++position) {
           if (listed.count(nodes[position]->dataBid)) damage.lost.insert(static_cast<int32_t>(position));
         }
       },
       1},
      {"bit flips in a trailer's size and block id",
       [&trailerOf](const ndb::NdbFile& file, const ndb::Bytes&, Nodes nodes, Damage& damage) {
         damage.flipped.emplace_back(trailerOf(file, *nodes[nodes.size() / 4]), 3);
         damage.flipped.emplace_back(trailerOf(file, *nodes[nodes.size() / 5]) + 9, 1);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Damage damage;
    const std::filesystem::path path = DamagedCopy(c.place, damage);
    EXPECT_GE(damage.lost.size(), c.lostAtLeast);
    const std::set<uint32_t> salvaged = LibraryRows(path);
    ExpectOnlyTheSpoiledLost(path, damage, true, salvaged);
    ExpectOnlyTheSpoiledLost(path, damage, false, salvaged);
  }
}

// A conversion to PST over the node database leaves out only the messages that damaged data
// spoil, counts them, and never asks for the library's file.
TEST_F(DamagedFolder, AConversionLeavesOutOnlyTheDamagedMessages) {
  Damage damage;
  const std::filesystem::path path = DamagedCopy(
      [](const ndb::NdbFile& file, const ndb::Bytes&, std::span<const ndb::NodeEntry* const> nodes, Damage& damage) {
        ZeroSpanAround(file, nodes, file.FindBlock(nodes[nodes.size() / 2]->dataBid)->offset, damage);
        ZeroSpanAround(file, nodes, file.FindBlock(nodes[nodes.size() - 3]->dataBid)->offset, damage);
      },
      damage);
  ASSERT_FALSE(damage.lost.empty());
  std::string error;
  const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(path, error);
  ASSERT_NE(file, nullptr) << error;
  const ManifestRun run =
      WriteManifestWithoutTheLibrary(*file, ndb::ListFolderTree(*file), runtime_->path() / "damaged-data");
  EXPECT_EQ(run.libraryAsked, 0);
  EXPECT_EQ(run.written, static_cast<int32_t>(kMessages - damage.lost.size()));
  EXPECT_EQ(run.libraryMessages, 0);
  EXPECT_EQ(run.leftOut.damagedMessages, static_cast<int32_t>(damage.lost.size()));
  EXPECT_EQ(run.leftOut.Total(), 0);
}

// A file cut since its open spoils every message: the library is asked for them, and none is
// counted damaged.
TEST_F(DamagedFolder, AConversionOfAFileCutSinceItsOpenAsksTheLibrary) {
  const std::filesystem::path path = runtime_->path() / "cut.pst";
  std::filesystem::copy_file(intact_, path, std::filesystem::copy_options::overwrite_existing);
  std::string error;
  const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(path, error);
  ASSERT_NE(file, nullptr) << error;
  const std::vector<ndb::FolderSummary> tree = ndb::ListFolderTree(*file);
  static_cast<void>(file->MessagesByFolder());
  std::filesystem::resize_file(path, 64 * 1024);
  const ManifestRun run = WriteManifestWithoutTheLibrary(*file, tree, runtime_->path() / "cut-data");
  EXPECT_EQ(run.written, 0);
  EXPECT_EQ(run.libraryAsked, static_cast<int>(kMessages));
  EXPECT_EQ(run.leftOut.damagedMessages, 0);
}

// The stored block that holds the first `marker`.
std::optional<ndb::BlockEntry> BlockHolding(const ndb::NdbFile& file, const ndb::Bytes& bytes, const std::string& marker) {
  const auto found = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  if (found == bytes.end()) return std::nullopt;
  const auto at = static_cast<uint64_t>(found - bytes.begin());
  for (const ndb::BlockEntry& block : file.Blocks()) {
    if (block.offset <= at && at < block.offset + block.size) return block;
  }
  return std::nullopt;
}

// A message whose body or attachment data are damaged keeps what can still be read, marked as
// the library's load marks it, in its full record and its preview page, without the library.
TEST(DamagedMessage, KeepsWhatCanBeReadWithoutTheLibrary) {
  testsupport::ScratchRuntimeFolder runtime;
  const std::string bodyMarker = "body-of-the-damaged-message ";
  const std::string dataMarker = "data-of-the-damaged-attachment ";
  pstwriter::MailMessage mail;
  mail.subject = "Damaged";
  mail.senderName = "Sender";
  mail.senderEmail = "sender@example.com";
  mail.recipients.push_back({"Reader", "reader@example.com", pstwriter::kRecipientTo});
  mail.deliveryTime = 0x01D5000000000000;
  for (int i = 0; i < 1000; ++i) mail.bodyPlain += bodyMarker;
  pstwriter::MailAttachment file;
  file.fileName = "data.bin";
  for (int i = 0; i < 1000; ++i) file.data.insert(file.data.end(), dataMarker.begin(), dataMarker.end());
  mail.attachments.push_back(std::move(file));
  pstwriter::MailFolder top;
  top.folders.push_back({"Inbox", {mail}, {}});
  const std::filesystem::path intact = runtime.path() / "intact.pst";
  pstwriter::WriteMailboxFile(intact, top, pstwriter::StoreKeyFromSeed(9));
  const ndb::Bytes bytes = ndbtest::ReadBytesOf(intact);
  std::string bodyUtf16;
  for (char c : bodyMarker) bodyUtf16 += {c, '\0'};

  struct Case {
    const char* name;
    std::string marker;
    uint32_t flag;
    bool bodyKept;
    size_t attachmentsKept;
  };
  const Case cases[] = {
      {"body", bodyUtf16, brantic::kDamageBodyLost, false, 1},
      {"attachment data", dataMarker, brantic::kDamageAttachmentIncomplete, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string refusal;
    const auto sound = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
    ASSERT_TRUE(sound) << refusal;
    const std::optional<ndb::BlockEntry> block = BlockHolding(*sound, bytes, c.marker);
    ASSERT_TRUE(block.has_value());
    ndb::Bytes damaged = bytes;
    std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(block->offset), block->size + 16, 0);
    const std::filesystem::path path = runtime.path() / "damaged.pst";
    ndbtest::WriteBytesTo(path, damaged);

    PstArchive archive;
    std::string error;
    ASSERT_TRUE(archive.Open(path, error, true)) << error;
    const int32_t folder = LargestFolder(archive);
    ASSERT_TRUE(archive.LoadAllFolderMessages(folder, error)) << error;
    const std::vector<int32_t> rows = archive.GetFolderMessageIndices(folder);
    ASSERT_EQ(rows.size(), 1u);
    const PstMessageInfo& row = archive.messages[static_cast<size_t>(rows[0])];
    brantic::PstMessage message;
    ASSERT_TRUE(archive.LoadMessageForRow(row, message, error)) << error;
    EXPECT_EQ(message.subject, "Damaged");
    EXPECT_EQ(message.recipients.size(), 1u);
    EXPECT_EQ(!message.textBody.empty(), c.bodyKept);
    EXPECT_EQ(message.attachments.size(), c.attachmentsKept);
    EXPECT_NE(message.recoveryFlags & c.flag, 0u);
    std::filesystem::path page;
    std::filesystem::path pageFolder;
    bool bodiless = false;
    EXPECT_TRUE(archive.WriteMessagePreview(row, page, pageFolder, error, &bodiless)) << error;
    EXPECT_EQ(bodiless, !c.bodyKept);
    std::filesystem::remove_all(pageFolder);
    EXPECT_EQ(archive.file, nullptr);
  }
}

}  // namespace
