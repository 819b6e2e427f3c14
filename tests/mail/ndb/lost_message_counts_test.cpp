// What a damaged node index counts as lost names messages really missing: a lost search
// folder's content count is of messages stored in other folders and counts none, and the
// messages found by their blocks count no more than the lost pages' ids could have listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/tree_page.h"
#include "mail/ndb/unreferenced_messages.h"
#include "tests/mail/ndb/damaged_node_index_fixture.h"
#include "tests/mail/ndb/written_mailbox.h"

namespace {

using ndbtest::DamagedNodeIndex;

// The node ids a leaf page of the node index lists.
std::vector<uint32_t> NidsOnLeaf(const ndb::Bytes& bytes, const ndb::FormatLayout& layout, uint64_t leaf) {
  ndb::TreePage page;
  ndb::ReadStoredTreePage(*ndb::MemorySource(bytes), layout, leaf, ndb::kPageTypeNodeTree, 0, page);
  std::vector<uint32_t> nids;
  for (unsigned i = 0; i < page.count; ++i) nids.push_back(static_cast<uint32_t>(ndb::LoadLe(page.Entry(i), 4)));
  return nids;
}

// Every message is still shown, nothing is counted unreadable in the list or the conversion,
// and no "Lost&Found" is made, whichever leaf of search folders alone is lost.
TEST_F(DamagedNodeIndex, LostSearchFoldersCountNoMessage) {
  constexpr int kMessages = 40;
  const ndbtest::WrittenMailbox mailbox([](pstwriter::MailboxWriter& writer) {
    const pstwriter::MailboxWriter::FolderHandle inbox = writer.AddFolder(writer.TopOfFolders(), "Inbox");
    for (int i = 0; i < kMessages; ++i) {
      pstwriter::MailMessage message;
      message.subject = "Message " + std::to_string(i);
      writer.AddMessage(inbox, message);
    }
    // Each finds more messages than there are.
    for (int i = 0; i < 40; ++i) writer.AddSearchFolder("Search " + std::to_string(i), 2 * kMessages);
  });
  const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(mailbox.bytes());
  ASSERT_NE(intact, nullptr);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  std::set<uint32_t> messages;
  for (const ndb::NodeEntry& node : ndbtest::MessageNodes(*intact)) messages.insert(node.nid);
  std::vector<uint64_t> searchFolderLeaves;
  for (const uint64_t leaf : ndbtest::NodeLeafFinder(*intact, mailbox.bytes()).LeavesInOrder()) {
    const std::vector<uint32_t> nids = NidsOnLeaf(mailbox.bytes(), layout, leaf);
    if (std::all_of(nids.begin(), nids.end(),
                    [](uint32_t nid) { return ndb::NodeType(nid) == ndb::kNodeTypeSearchFolder; })) {
      searchFolderLeaves.push_back(leaf);
    }
  }
  ASSERT_GE(searchFolderLeaves.size(), 2u);

  for (const uint64_t leaf : searchFolderLeaves) {
    SCOPED_TRACE("the leaf at " + std::to_string(leaf));
    const std::filesystem::path path = WriteZeroed(mailbox.bytes(), {leaf}, layout.pageSize, "search-folders.pst");
    PstArchive archive;
    ASSERT_TRUE(ndbtest::OpenOnTheNodeDatabase(archive, path));
    // The ids lost around the leaf could have held messages.
    ASSERT_FALSE(archive.nodeDatabase->LostNodeRanges().empty());
    std::set<uint32_t> shown;
    int32_t unreadable = 0;
    for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
      shown.merge(ndbtest::ReadRows(archive, folder, true));
      unreadable += archive.folders[static_cast<size_t>(folder)].unreadableMessages;
    }
    EXPECT_EQ(shown, messages);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(archive.lostFoundFolderIndex, -1);
    EXPECT_EQ(archive.file, nullptr);

    const testsupport::ManifestRun run = ConvertWithoutTheLibrary(path, "manifest-search-folders").run;
    EXPECT_EQ(run.written, kMessages);
    EXPECT_EQ(run.leftOut.damagedMessages, 0);
  }
}

// A leaf of messages lost, and every entry but the first of the leaf after the next pointed at
// the first's data, its checksum made right: the property contexts of those messages, whole,
// are then referenced by no node, so that the search of the blocks finds more messages than
// the lost ids could have listed. The folder's table lists those lost; no more is counted.
TEST_F(DamagedNodeIndex, MessagesFoundByTheirBlocksCountNoMoreThanTheLostIdsHold) {
  const Folder intact = IntactFolder();
  const ndb::Bytes& intactBytes = LargeFolderBytes();
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact.file->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact.file, intactBytes);
  const std::vector<uint64_t> leaves = leafOf.LeavesInOrder();
  const auto lostAt = std::find(leaves.begin(), leaves.end(), leafOf(intact.messages[kFolderMessages / 2]));
  ASSERT_NE(lostAt, leaves.end());
  ASSERT_GT(std::distance(lostAt, leaves.end()), 2);
  const uint64_t lostLeaf = *lostAt;
  const uint64_t repointedLeaf = *std::next(lostAt, 2);
  const std::vector<uint32_t> lost = NidsOnLeaf(intactBytes, layout, lostLeaf);
  const std::vector<uint32_t> repointed = NidsOnLeaf(intactBytes, layout, repointedLeaf);
  ASSERT_GT(repointed.size(), 2u);

  ndb::Bytes bytes = intactBytes;
  ndbtest::ZeroBytes(bytes, lostLeaf, layout.pageSize);
  const size_t entrySize = 4 * layout.width;
  for (size_t entry = 1; entry < repointed.size(); ++entry) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(repointedLeaf + layout.width), layout.width,
                bytes.begin() + static_cast<std::ptrdiff_t>(repointedLeaf + entry * entrySize + layout.width));
  }
  ndb::StoreTreePageChecksum(&bytes[repointedLeaf], layout);

  const std::unique_ptr<ndb::NdbFile> damaged = OpenInPlace(bytes);
  ASSERT_NE(damaged, nullptr);
  const ndb::UnreferencedMessages found = ndb::FindUnreferencedMessages(*damaged);
  ASSERT_EQ(found.email, lost.size() + repointed.size() - 1);
  const ndb::LostFolderMessages lostWithFolders = ndb::LostMessagesOfLostFolders(*damaged);
  EXPECT_EQ(lostWithFolders.byBlocksAlone.email + lostWithFolders.byBlocksAlone.other, 0u);
  EXPECT_EQ(lostWithFolders.unlisted.email + lostWithFolders.unlisted.other, 0u);

  PstArchive archive;
  ASSERT_TRUE(ndbtest::OpenOnTheNodeDatabase(archive, Write(bytes, "repointed.pst")));
  const int32_t folder = testsupport::LargestFolder(archive);
  EXPECT_EQ(archive.folders[static_cast<size_t>(folder)].unreadableMessages, static_cast<int32_t>(lost.size()));
  EXPECT_EQ(archive.lostFoundFolderIndex, -1);
}

}  // namespace
