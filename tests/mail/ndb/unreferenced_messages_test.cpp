// Messages lost with their nodes, found by their blocks: none in an intact mailbox; where every
// other leaf of the node index was lost, exactly the messages lost, e-mail and other items
// apart, whether the internal blocks are read in one part or in several side by side, leaving
// out associated items and the messages attached to lost messages; a lost message whose block
// no longer decodes is not counted; a block no node reaches is not taken for a lost message
// where the lost pages held no message's id.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/ndb/folder_contents.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/tree_page.h"
#include "mail/ndb/unreferenced_messages.h"
#include "tests/mail/ndb/damaged_node_index_fixture.h"
#include "tests/mail/ndb/file_bytes.h"

namespace {

using ndbtest::DamagedNodeIndex;

const std::filesystem::path kRealMailboxes = TAMBLET_FIXTURE_DIR;

// The message nodes of `intact` that `damaged` lacks, by class.
ndb::UnreferencedMessages MessagesLost(const ndb::NdbFile& intact, const ndb::NdbFile& damaged) {
  ndb::UnreferencedMessages lost;
  for (const ndb::NodeEntry& node : intact.Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage || damaged.FindNode(node.nid)) continue;
    const std::string itemClass = ndb::MessageObject(intact, node).RowFields().messageClass;
    ++(ndb::MayBeEmail(ndb::ContentsRow{node.nid, itemClass, {}, 0}) ? lost.email : lost.other);
  }
  return lost;
}

// A copy of `bytes` with every other leaf page of its node index zeroed, from `first` on.
ndb::Bytes WithEveryOtherLeafZeroed(const ndb::NdbFile& file, const ndb::Bytes& bytes, size_t first) {
  const std::vector<uint64_t> leaves = ndbtest::NodeLeafFinder(file, bytes).LeavesInOrder();
  ndb::Bytes damaged = bytes;
  for (size_t leaf = first; leaf < leaves.size(); leaf += 2) {
    ndbtest::ZeroBytes(damaged, leaves[leaf], ndb::LayoutOf(file.Header().format).pageSize);
  }
  return damaged;
}

TEST_F(DamagedNodeIndex, MessagesLostWithTheirNodesAreFoundByTheirBlocks) {
  // The generated one holds appointments and attached messages; the OSTs associated items.
  const ndbtest::NamedMailbox mailboxes[] = {
      {"generated", Generated("unreferenced.pst", {13, 6, 300, 2, 512, true, true})},
      {"enron.pst", ndbtest::ReadBytesOf(kRealMailboxes / "enron.pst")},
      {"OST", ndbtest::ReadBytesOf(kRealMailboxes / "pstextractortest@outlook.com.ost")},
      {"OST with PDF attachments", ndbtest::ReadBytesOf(kRealMailboxes / "pstextractortestpdf@outlook.com.ost")},
      {"split-pst-part1.pst",
       ndbtest::ReadBytesOf(std::filesystem::path(TAMBLET_SHARED_FIXTURE_DIR) / "split-pst-part1.pst")},
  };
  for (const ndbtest::NamedMailbox& mailbox : mailboxes) {
    SCOPED_TRACE(mailbox.name);
    // The shared mailboxes live in a checkout beside the repository, which a build may lack.
    if (mailbox.bytes.empty()) continue;
    const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(mailbox.bytes);
    ASSERT_NE(intact, nullptr);
    const ndb::UnreferencedMessages none = ndb::FindUnreferencedMessages(*intact);
    EXPECT_EQ(none.email + none.other, 0u);
    for (const size_t first : {0, 1}) {
      SCOPED_TRACE(first == 0 ? "every other leaf from the first" : "every other leaf from the second");
      const ndb::Bytes bytes = WithEveryOtherLeafZeroed(*intact, mailbox.bytes, first);
      const std::unique_ptr<ndb::NdbFile> damaged = OpenInPlace(bytes);
      ASSERT_NE(damaged, nullptr);
      const ndb::UnreferencedMessages lost = MessagesLost(*intact, *damaged);
      ASSERT_GT(lost.email + lost.other, 0u);
      // The internal blocks read in one part, and in as many parts side by side as allowed.
      for (const size_t blocksPerPart : {ndb::kInternalBlocksPerPart, size_t{1}}) {
        SCOPED_TRACE(blocksPerPart);
        const ndb::UnreferencedMessages found = ndb::FindUnreferencedMessages(*damaged, blocksPerPart);
        EXPECT_EQ(found.email, lost.email);
        EXPECT_EQ(found.other, lost.other);
      }
    }
  }
}

TEST_F(DamagedNodeIndex, ALostMessageWhoseBlockDoesNotDecodeIsNotCounted) {
  const ndb::Bytes intactBytes = ndbtest::ReadBytesOf(kRealMailboxes / "enron.pst");
  const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(intactBytes);
  ASSERT_NE(intact, nullptr);
  ndb::Bytes bytes = WithEveryOtherLeafZeroed(*intact, intactBytes, 0);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  std::unique_ptr<ndb::NdbFile> damaged = OpenInPlace(bytes);
  ASSERT_NE(damaged, nullptr);
  const ndb::UnreferencedMessages lost = MessagesLost(*intact, *damaged);
  // The block of one lost message, zeroed with its trailer.
  const ndb::NodeEntry* zeroed = nullptr;
  for (const ndb::NodeEntry& node : intact->Nodes()) {
    if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage && !damaged->FindNode(node.nid)) zeroed = &node;
  }
  ASSERT_NE(zeroed, nullptr);
  const std::optional<ndb::BlockEntry> block = intact->FindBlock(zeroed->dataBid);
  ASSERT_TRUE(block);
  ndbtest::ZeroBytes(bytes, block->offset, ndb::BlockFootprint(layout, block->size));
  damaged = OpenInPlace(bytes);
  ASSERT_NE(damaged, nullptr);
  const ndb::UnreferencedMessages found = ndb::FindUnreferencedMessages(*damaged);
  EXPECT_EQ(found.email, lost.email - 1);
  EXPECT_EQ(found.other, lost.other);
}

TEST_F(DamagedNodeIndex, ABlockNoNodeReachesIsNoLostMessageWhereNoMessageIdWasLost) {
  const ndb::Bytes intactBytes = ndbtest::ReadBytesOf(kRealMailboxes / "enron.pst");
  const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(intactBytes);
  ASSERT_NE(intact, nullptr);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact, intactBytes);
  // The first leaf lists the store's and the folders' nodes, no message.
  const std::vector<uint64_t> leaves = leafOf.LeavesInOrder();
  ASSERT_GT(leaves.size(), 1u);
  const std::map<uint32_t, uint64_t> messageLeaves = ndbtest::MessageLeaves(*intact, leafOf);
  ASSERT_GE(messageLeaves.size(), 2u);
  ASSERT_TRUE(ndbtest::MessagesOn(messageLeaves, [&](uint64_t leaf) { return leaf == leaves.front(); }).empty());
  // The last message's node given the data of the one before it: the block of its own data
  // is reached by no node, like a deleted message's left in the file.
  const auto last = std::prev(messageLeaves.end());
  const ndb::NodeEntry* before = intact->FindNode(std::prev(last)->first);
  ASSERT_NE(before, nullptr);
  ndb::Bytes bytes = intactBytes;
  const size_t entrySize = 4 * layout.width;
  size_t entry = 0;
  while (ndb::LoadLe(&bytes[last->second + entry * entrySize], layout.width) != last->first) ++entry;
  for (unsigned i = 0; i < layout.width; ++i) {
    bytes[last->second + entry * entrySize + layout.width + i] = static_cast<uint8_t>(before->dataBid >> (8 * i));
  }
  ndb::StoreTreePageChecksum(&bytes[last->second], layout);
  const std::unique_ptr<ndb::NdbFile> unreached = OpenInPlace(bytes);
  ASSERT_NE(unreached, nullptr);
  ASSERT_EQ(ndb::FindUnreferencedMessages(*unreached).email, 1u);

  ndbtest::ZeroBytes(bytes, leaves.front(), layout.pageSize);
  const std::unique_ptr<ndb::NdbFile> damaged = OpenInPlace(bytes);
  ASSERT_NE(damaged, nullptr);
  ASSERT_FALSE(damaged->LostNodeRanges().empty());
  EXPECT_FALSE(ndb::MessageIdsMayBeLost(*damaged));
  const ndb::LostFolderMessages lost = ndb::LostMessagesOfLostFolders(*damaged);
  EXPECT_EQ(lost.byBlocksAlone.email + lost.byBlocksAlone.other, 0u);
  EXPECT_EQ(lost.unlisted.email + lost.unlisted.other, 0u);
}

}  // namespace
