// Pages of either index of real mailboxes whose stored checksum alone is damaged: each is read
// whole, so every e-mail still reads. An entry of a leaf read despite its checksum that is
// damaged beyond its id's order loses nothing silently: a node that fits no folder is lost and
// counted where its folder lists it, a block entry leading astray is caught by the block it
// leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_manifest.h"
#include "mail/ndb/byte_source.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/tree_page.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/mailbox_file.h"
#include "tests/mail/ndb/file_bytes.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace {

const std::filesystem::path kRealMailboxFolder = TAMBLET_FIXTURE_DIR;

struct TreePageAt {
  uint64_t offset = 0;
  uint8_t type = 0;
  int level = 0;
};

// Every page of the B-tree below `root`, found by a walk over the intact bytes.
void AppendTreePages(const ndb::ByteSource& source, const ndb::FormatLayout& layout, const ndb::PageRef& root,
                     uint8_t type, std::vector<TreePageAt>& pages) {
  ndb::TreePage page;
  ndb::ReadTreePage(source, layout, root, type, -1, page);
  pages.push_back({root.offset, type, page.level});
  if (page.level == 0) return;
  for (unsigned i = 0; i < page.count; ++i) {
    const uint8_t* entry = page.Entry(i);
    AppendTreePages(source, layout, {ndb::LoadLe(entry + layout.width, layout.width),
                                     ndb::LoadLe(entry + 2 * layout.width, layout.width)},
                    type, pages);
  }
}

// The e-mail of a mailbox, whose rows read in the intact file.
std::vector<ndb::NodeEntry> ReadableEmail(const ndb::NdbFile& file) {
  std::vector<ndb::NodeEntry> email;
  for (const ndb::NodeEntry& node : file.Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage) continue;
    const std::string itemClass = ndb::MessageObject(file, node).RowFields().messageClass;
    if (ndb::MayBeEmail(ndb::ContentsRow{node.nid, itemClass, {}, 0})) email.push_back(node);
  }
  return email;
}

// What the window shows of a mailbox: its rows, and its unreadable count in all and in the
// folder "Systems"; the messages the export's walk hands over as damaged, and those a
// conversion whose library refuses every message counts as damaged.
struct Census {
  size_t shown = 0;
  int32_t unreadable = 0;
  int32_t unreadableInSystems = 0;
  int32_t exportedDamaged = 0;
  int32_t convertedDamaged = 0;
};

Census CensusOf(const std::filesystem::path& mailbox, const std::filesystem::path& workFolder) {
  Census read;
  PstArchive archive;
  std::string error;
  EXPECT_TRUE(archive.Open(mailbox, error, true)) << error;
  EXPECT_NE(archive.nodeDatabase, nullptr);
  for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
    EXPECT_TRUE(archive.LoadAllFolderMessages(folder, error)) << error;
    const PstFolderInfo& info = archive.folders[static_cast<size_t>(folder)];
    read.shown += archive.GetFolderMessageIndices(folder).size();
    read.unreadable += info.unreadableMessages;
    if (info.name == L"Systems") read.unreadableInSystems += info.unreadableMessages;
    EXPECT_TRUE(archive.ForEachFolderMessage(
        folder, [](const brantic::PstMessageInfo&) { return brantic::PwxMsgAction::Process; },
        [&](const brantic::PwxAttachment& record) { read.exportedDamaged += record.damaged ? 1 : 0; }, error))
        << error;
  }
  if (!archive.nodeDatabase) return read;
  // The conversion's manifest, the library open on the file for what the node database
  // leaves to it.
  GuardedPffCalls calls("test");
  MailboxFile library(calls);
  library.Open(mailbox);
  std::filesystem::create_directories(workFolder);
  brantic::ManifestFiles files(workFolder, true);
  std::ostringstream manifest;
  brantic::ManifestPass pass{calls, [&] { return library.file(); }, archive.nodeDatabase.get(), 0, files, 0,
                             nullptr, manifest};
  brantic::WriteManifestFromNodeDatabase(pass, ndb::ListFolderTree(*archive.nodeDatabase));
  read.convertedDamaged = pass.leftOut.damagedMessages;
  return read;
}

// One bit of each page's stored checksum flipped, a page at a time, in both indexes: the pages
// named are those a previous reader refused, each listing the blocks of one or two e-mails.
TEST(ChecksumDamagedPages, APageFailingOnlyItsChecksumIsReadInEitherIndex) {
  struct Case {
    const char* fixture;
    uint64_t refusedBefore;  // a leaf of the block index
  };
  const Case cases[] = {
      {"enron.pst", 13921792},
      {"pstextractortest@outlook.com.ost", 1875968},
      {"pstextractortestpdf@outlook.com.ost", 3203072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ndb::Bytes bytes = ndbtest::ReadBytesOf(kRealMailboxFolder / c.fixture);
    if (bytes.empty()) GTEST_SKIP() << "fixture missing: " << (kRealMailboxFolder / c.fixture);
    std::string refusal;
    const std::unique_ptr<ndb::NdbFile> intact = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
    ASSERT_NE(intact, nullptr) << refusal;
    const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
    const std::vector<ndb::NodeEntry> email = ReadableEmail(*intact);
    ASSERT_FALSE(email.empty());
    std::vector<TreePageAt> pages;
    {
      const std::unique_ptr<ndb::ByteSource> source = ndb::MemorySource(bytes);
      AppendTreePages(*source, layout, intact->Header().nodeTreeRoot, ndb::kPageTypeNodeTree, pages);
      AppendTreePages(*source, layout, intact->Header().blockTreeRoot, ndb::kPageTypeBlockTree, pages);
    }
    ASSERT_TRUE(std::any_of(pages.begin(), pages.end(), [&](const TreePageAt& p) {
      return p.offset == c.refusedBefore && p.type == ndb::kPageTypeBlockTree && p.level == 0;
    }));

    for (const TreePageAt& page : pages) {
      SCOPED_TRACE((page.type == ndb::kPageTypeNodeTree ? "node index page at " : "block index page at ") +
                   std::to_string(page.offset) + ", level " + std::to_string(page.level));
      uint8_t& stored = bytes[page.offset + layout.pageCrcAt + 1];
      stored ^= 0x10;
      const std::unique_ptr<ndb::NdbFile> damaged = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
      ASSERT_NE(damaged, nullptr) << refusal;
      EXPECT_TRUE(damaged->LostNodeRanges().empty());
      for (const ndb::NodeEntry& message : email) {
        const ndb::NodeEntry* node = damaged->FindNode(message.nid);
        ASSERT_NE(node, nullptr) << message.nid;
        EXPECT_EQ(node->parentNid, message.parentNid);
        EXPECT_NO_THROW(static_cast<void>(ndb::MessageObject(*damaged, *node).RowFields())) << message.nid;
      }
      stored ^= 0x10;
    }
  }
}

// Entries of enron's node-index leaves damaged beyond the order of their ids: each leaf then
// fails its checksum while its ids rise, so it is read, but the damaged entry fits no folder.
// The node is lost with the ids of its index, so that a message is counted in the folder whose
// table lists it, and what a folder held is shown below "Recovered Items". A message whose
// entry names a data block the file does not hold, which neither the node database nor the
// library reads, is counted too, with its leaf's checksum right or wrong. A leaf whose count
// of entries lost some lists fewer: what its folder's table lists in the leaf's ids and no
// page holds is counted, and a folder it no longer lists is lost with its index's ids. A
// message whose damaged entry names another item's data block reads as that item, yet its
// folder's table lists it as e-mail: it is counted, on either road (a folder whose every
// message fails is asked of the library as well). What is shown is not counted as well.
TEST(ChecksumDamagedPages, AnEntryThatFitsNoFolderLosesNothingSilently) {
  const std::filesystem::path intactPath = kRealMailboxFolder / "enron.pst";
  const ndb::Bytes intactBytes = ndbtest::ReadBytesOf(intactPath);
  if (intactBytes.empty()) GTEST_SKIP() << "fixture missing: " << intactPath;
  struct Flip {
    uint64_t offset;
    int bit;
  };
  // The leaf whose ninth entry is the one message of "MLOKAY (Non-Privileged)"; a bit of the
  // high half of its data block id.
  constexpr uint64_t kLeafOfTheLoneMessage = 13882880;
  // Where a leaf stores its count of entries.
  constexpr uint64_t kEntryCount = 488;
  const Flip loneMessageBlock{kLeafOfTheLoneMessage + 8 * 32 + 8 + 4, 5};
  struct Case {
    const char* name;
    std::vector<Flip> flips;
    bool leafSealed;  // its checksum made right
    int32_t lost;
    int32_t lostFromSystems;
  };
  const Case cases[] = {
      {"the unused high half of the first node id of the leaf at 1798656, and the parent id of its "
       "seventh, a message of \"Systems\"",
       {{1798660, 4}, {1798875, 2}}, false, 1, 1},
      {"the type in the third node id of that leaf, a message of \"Systems\"", {{1798720, 3}}, false, 1, 1},
      {"the type in the node id of the top of the folders", {{32768 + 2 * 32, 3}}, false, 0, 0},
      {"the parent id of the folder \"lokay-m\" made its own", {{13916160 + 2 * 32 + 24, 5}}, false, 0, 0},
      {"the data block id of a folder's only message, to a block the file does not hold", {loneMessageBlock},
       false, 1, 0},
      {"the same, the leaf's checksum made right", {loneMessageBlock}, true, 1, 0},
      {"the data block id of that message, to another item's block", {{kLeafOfTheLoneMessage + 8 * 32 + 8, 6}},
       false, 1, 0},
      {"the data block id of the fourth message of the leaf at 12289536, of \"Personal\", to another item's "
       "block",
       {{12289536 + 3 * 32 + 9, 3}}, false, 1, 0},
      {"the node id of that message made one no table lists: it is shown under that id, and counted nowhere",
       {{kLeafOfTheLoneMessage + 8 * 32 + 1, 0}}, false, 0, 0},
      {"the parent id of that leaf's first message, of \"Personal\", made a folder id no page holds, and the "
       "data block id of its fourth to one the file does not hold: each counted once",
       {{kLeafOfTheLoneMessage + 26, 5}, {kLeafOfTheLoneMessage + 3 * 32 + 14, 7}}, false, 2, 0},
      {"the count of entries of the leaf of the lone message, 9 made 8", {{kLeafOfTheLoneMessage + kEntryCount, 0}}, false, 1, 0},
      {"the count of entries of the leaf at 1798656, 8 made 0: seven messages of \"Systems\" and one of "
       "\"Sent Items\"",
       {{1798656 + kEntryCount, 3}}, false, 8, 7},
      {"the type in the node id of the folder \"lokay-m\", made a search folder's: its messages are shown "
       "below \"Recovered Items\"",
       {{13916160 + 2 * 32, 0}}, false, 0, 0},
  };
  testsupport::ScratchRuntimeFolder runtime;
  const ndb::FormatLayout& layout = ndb::LayoutOf(ndb::FileFormat::Unicode);
  const Census intact = CensusOf(intactPath, runtime.path() / "intact-data");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ndb::Bytes bytes = intactBytes;
    for (const Flip& flip : c.flips) bytes[flip.offset] ^= static_cast<uint8_t>(1 << flip.bit);
    if (c.leafSealed) ndb::StoreTreePageChecksum(&bytes[kLeafOfTheLoneMessage], layout);
    const std::filesystem::path path = runtime.path() / "enron-entry-damaged.pst";
    ndbtest::WriteBytesTo(path, bytes);
    const Census damaged = CensusOf(path, runtime.path() / "damaged-data");
    EXPECT_EQ(damaged.shown, intact.shown - static_cast<size_t>(c.lost));
    EXPECT_EQ(damaged.unreadable, c.lost);
    EXPECT_EQ(damaged.unreadableInSystems, c.lostFromSystems);
    EXPECT_EQ(damaged.exportedDamaged, c.lost);
    EXPECT_EQ(damaged.convertedDamaged, c.lost);
  }
}

// A bit flipped in the offset an entry of a block-index leaf gives an e-mail's property block:
// the leaf fails its checksum while its ids rise, so it is read, and the block it leads to is
// caught by its own trailer; the message is counted unreadable.
TEST(ChecksumDamagedPages, AnEntryOfSuchALeafLeadingAstrayIsCaughtByTheBlock) {
  const std::filesystem::path intactPath = kRealMailboxFolder / "enron.pst";
  ndb::Bytes bytes = ndbtest::ReadBytesOf(intactPath);
  if (bytes.empty()) GTEST_SKIP() << "fixture missing: " << intactPath;
  std::string refusal;
  const std::unique_ptr<ndb::NdbFile> intact = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
  ASSERT_NE(intact, nullptr) << refusal;
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  const ndb::NodeEntry message = ReadableEmail(*intact).front();
  const uint64_t leaf = ndb::LeafPageFor(*ndb::MemorySource(bytes), layout, intact->Header().blockTreeRoot,
                                         ndb::kPageTypeBlockTree, message.dataBid);
  ndb::TreePage page;
  ndb::ReadStoredTreePage(*ndb::MemorySource(bytes), layout, leaf, ndb::kPageTypeBlockTree, 0, page);
  const auto listsTheBlock = [&](unsigned entry) {
    return (ndb::LoadLe(page.Entry(entry), layout.width) & ~uint64_t{1}) == message.dataBid;
  };
  unsigned entry = 0;
  while (entry < page.count && !listsTheBlock(entry)) ++entry;
  ASSERT_LT(entry, page.count);
  bytes[leaf + entry * page.entrySize + layout.width + 2] ^= 0x08;

  const std::unique_ptr<ndb::NdbFile> damaged = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
  ASSERT_NE(damaged, nullptr) << refusal;
  EXPECT_THROW(static_cast<void>(ndb::MessageObject(*damaged, message).RowFields()), ndb::FormatError);
  testsupport::ScratchRuntimeFolder runtime;
  const std::filesystem::path path = runtime.path() / "enron-entry-astray.pst";
  ndbtest::WriteBytesTo(path, bytes);
  const Census census = CensusOf(path, runtime.path() / "damaged-data");
  EXPECT_EQ(census.shown, CensusOf(intactPath, runtime.path() / "intact-data").shown - 1);
  EXPECT_EQ(census.unreadable, 1);
}

}  // namespace
