// Lost leaves of the node index: a folder whose contents table was on a lost page counts the
// messages it cannot name from its content count, and with the message store and the root
// folder lost, or every other leaf, every message whose node survived is shown once below
// "Recovered Items", reads, exports, converts and is collected, and every other one counted; a
// folder on a leaf read in part is not lost; a lost folder's lost messages are counted from its
// contents table, or from their blocks when nothing else names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/collection/collect_ndb_messages.h"
#include "mail/message/pst_message.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/tree_page.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/ndb/damaged_node_index_fixture.h"
#include "tests/mail/ndb/folder_tree_checks.h"
#include "tests/mail/support/attachment_report_reader.h"

namespace {

using brantic::PstMessageInfo;
using ndbtest::DamagedNodeIndex;

// A folder whose contents table was on the lost page cannot name its lost messages: the count
// its parent's hierarchy table gives stands for those not found, counted as its unreadable
// messages, given an empty damaged row each by the export and left out of the conversion as
// e-mail, or as other items when the folder's container class is not mail's (the list then
// counts none); messages still found are not counted again.
TEST_F(DamagedNodeIndex, AFolderWhoseContentsTableIsLostCountsItsMessagesFromItsContentCount) {
  const ndb::Bytes intactBytes = Generated("folders.pst", {7, 12, 400, 0, 0, false, false});
  const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(intactBytes);
  ASSERT_NE(intact, nullptr);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact, intactBytes);
  // A folder with messages whose contents table is on a leaf page apart from its own node, its
  // parent's hierarchy table and the root folder.
  const std::vector<ndb::FolderSummary> tree = ndb::ListFolderTree(*intact);
  const auto chosen = std::find_if(tree.begin(), tree.end(), [&](const ndb::FolderSummary& folder) {
    const uint64_t contentsLeaf = leafOf(ndb::CompanionNid(folder.nid, ndb::kNodeTypeContentsTable));
    return folder.depth > 0 && folder.messageCount > 0 && contentsLeaf != leafOf(folder.nid) &&
           contentsLeaf != leafOf(ndb::CompanionNid(folder.parentNid, ndb::kNodeTypeHierarchyTable)) &&
           contentsLeaf != leafOf(ndb::kRootFolderNid);
  });
  ASSERT_NE(chosen, tree.end());
  const std::span<const ndb::NodeEntry* const> messages = intact->MessagesByFolder().MessagesOf(chosen->nid);
  int32_t totalMessages = 0;
  for (const ndb::FolderSummary& folder : tree) totalMessages += static_cast<int32_t>(folder.messageCount);

  // The same mailbox with every folder's container class (UTF-16, unencoded) made "IPF.Task".
  ndb::Bytes taskFolders = intactBytes;
  const std::u16string mail = u"IPF.Note";
  const std::u16string tasks = u"IPF.Task";
  const auto* mailBytes = reinterpret_cast<const uint8_t*>(mail.data());
  const size_t classBytes = mail.size() * 2;
  for (auto at = taskFolders.begin();
       (at = std::search(at, taskFolders.end(), mailBytes, mailBytes + classBytes)) != taskFolders.end();) {
    at = std::copy_n(reinterpret_cast<const uint8_t*>(tasks.data()), classBytes, at);
  }

  struct Case {
    const char* name;
    bool messagesLost;  // the leaf pages of the folder's messages zeroed as well
    bool inTaskFolders;  // their count then stands for other items, which the list never shows
  };
  for (const Case c : {Case{"its contents table", false, false}, Case{"its contents table and its messages", true, false},
                       Case{"its contents table and its messages, in folders of tasks", true, true}}) {
    SCOPED_TRACE(c.name);
    std::set<uint64_t> zeroed{leafOf(ndb::CompanionNid(chosen->nid, ndb::kNodeTypeContentsTable))};
    if (c.messagesLost) {
      for (const ndb::NodeEntry* message : messages) zeroed.insert(leafOf(message->nid));
    }
    const std::filesystem::path path =
        WriteZeroed(c.inTaskFolders ? taskFolders : intactBytes, zeroed, layout.pageSize, "lost-table.pst");
    const int32_t lost = c.messagesLost ? static_cast<int32_t>(messages.size()) : 0;
    const int32_t unlisted = c.inTaskFolders ? 0 : lost;

    PstArchive archive;
    std::string error;
    ASSERT_TRUE(archive.Open(path, error, true)) << error;
    ASSERT_NE(archive.nodeDatabase, nullptr);
    const auto folder = archive.folderByIdentifier.find(chosen->nid);
    ASSERT_NE(folder, archive.folderByIdentifier.end());
    const std::set<uint32_t> rows = ndbtest::ReadRows(archive, folder->second, true);
    EXPECT_EQ(rows.size(), messages.size() - static_cast<size_t>(lost));
    EXPECT_EQ(archive.folders[static_cast<size_t>(folder->second)].unreadableMessages, unlisted);
    EXPECT_EQ(archive.file, nullptr);
    // The export gives those messages a damaged row each, with nothing of them to show, and
    // does not ask the library for them.
    const testsupport::ReportFile report = ExportReport(archive, folder->second, "export-lost-table");
    EXPECT_TRUE(report.wellFormed);
    EXPECT_EQ(ndbtest::DamagedRows(report).size(), static_cast<size_t>(unlisted));
    EXPECT_EQ(archive.file, nullptr);

    const testsupport::ManifestRun run = ConvertWithoutTheLibrary(path, "manifest-data").run;
    EXPECT_EQ(run.written + run.leftOut.damagedMessages + run.leftOut.damagedOtherItems, totalMessages);
    // The messages of other folders lost on the same pages are named by their contents tables.
    EXPECT_GE(c.inTaskFolders ? run.leftOut.damagedOtherItems : run.leftOut.damagedMessages, lost);
    if (!c.inTaskFolders) {
      EXPECT_EQ(run.leftOut.damagedOtherItems, 0);
    }
  }
}

// A lost first leaf (the message store and the root folder) and every other leaf lost: the
// open places what survives below "Recovered Items", the messages of lost folders in its
// "Lost&Found"; every message whose node survived is shown once, reads, exports, converts and
// is collected, and no other is shown. Every other message is counted as unreadable, also those
// of folders lost with their contents tables and their parents' hierarchy tables, which only
// their blocks remember (every message of these mailboxes is e-mail).
TEST_F(DamagedNodeIndex, LostLeavesShowEveryMessageWhoseNodeSurvivedOnce) {
  const ndbtest::NamedMailbox mailboxes[] = {
      {"generated", Generated("leaves.pst", {11, 12, 600, 1, 256, false, false})},
      {"enron.pst", ndbtest::ReadBytesOf(std::filesystem::path(TAMBLET_FIXTURE_DIR) / "enron.pst")},
  };
  struct Case {
    const char* name;
    size_t firstZeroed;  // leaves zeroed: this one, then every other
    size_t step;
  };
  for (const ndbtest::NamedMailbox& mailbox : mailboxes) {
    SCOPED_TRACE(mailbox.name);
    const ndb::Bytes& intactBytes = mailbox.bytes;
    const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(intactBytes);
    ASSERT_NE(intact, nullptr);
    const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
    const ndbtest::NodeLeafFinder leafOf(*intact, intactBytes);
    const std::vector<uint64_t> leaves = leafOf.LeavesInOrder();
    const std::map<uint32_t, uint64_t> leafOfMessage = ndbtest::MessageLeaves(*intact, leafOf);
    ASSERT_GT(leaves.size(), 8u);
    for (const Case c : {Case{"the first leaf", 0, leaves.size()}, Case{"every other leaf", 1, 2},
                         Case{"every other leaf from the first", 0, 2}}) {
      SCOPED_TRACE(c.name);
      std::set<uint64_t> zeroed;
      for (size_t leaf = c.firstZeroed; leaf < leaves.size(); leaf += c.step) zeroed.insert(leaves[leaf]);
      const std::set<uint32_t> surviving =
          ndbtest::MessagesOn(leafOfMessage, [&zeroed](uint64_t leaf) { return zeroed.count(leaf) == 0; });
      ASSERT_FALSE(surviving.empty());
      const std::filesystem::path path = WriteZeroed(intactBytes, zeroed, layout.pageSize, "lost-leaves.pst");

      PstArchive archive;
      std::string error;
      ASSERT_TRUE(archive.Open(path, error, true)) << error;
      ASSERT_NE(archive.nodeDatabase, nullptr);
      ASSERT_GE(archive.recoveredFolderIndex, 0);
      EXPECT_EQ(archive.folders[static_cast<size_t>(archive.recoveredFolderIndex)].name, L"Recovered Items");
      if (c.firstZeroed == 0) {
        EXPECT_EQ(archive.recoveredFolderIndex, 0);
      }
      std::multiset<uint32_t> shown;
      int32_t counted = 0;
      int32_t lostCounted = 0;
      for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
        const std::set<uint32_t> rows = ndbtest::ReadRows(archive, folder, folder % 2 == 0);
        shown.insert(rows.begin(), rows.end());
        counted += archive.folders[static_cast<size_t>(folder)].messageCount;
        lostCounted += archive.folders[static_cast<size_t>(folder)].unreadableMessages;
      }
      EXPECT_EQ(std::set<uint32_t>(shown.begin(), shown.end()), surviving);
      EXPECT_EQ(shown.size(), surviving.size());
      EXPECT_EQ(counted, static_cast<int32_t>(surviving.size()));
      EXPECT_EQ(lostCounted, static_cast<int32_t>(leafOfMessage.size() - surviving.size()));
      EXPECT_EQ(archive.file, nullptr);

      // A message of "Lost&Found" reads and exports.
      const int32_t lostAndFound = archive.lostFoundFolderIndex;
      if (c.firstZeroed == 1) {
        ASSERT_GE(lostAndFound, 0);
      }
      if (lostAndFound >= 0) {
        const PstFolderInfo& folder = archive.folders[static_cast<size_t>(lostAndFound)];
        EXPECT_EQ(folder.path, L"Recovered Items\\Lost&Found");
        ASSERT_FALSE(folder.cacheIndices.empty());
        const PstMessageInfo& row = archive.messages[static_cast<size_t>(folder.cacheIndices.front())];
        brantic::PstMessage message;
        EXPECT_TRUE(archive.LoadMessageForRow(row, message, error)) << error;
        EXPECT_FALSE(message.subject.empty());
        const testsupport::ReportFile report = ExportReport(archive, lostAndFound, "export-lost-and-found");
        EXPECT_TRUE(report.wellFormed);
        EXPECT_FALSE(report.rows.empty());
        EXPECT_EQ(static_cast<int32_t>(ndbtest::DamagedRows(report).size()), folder.unreadableMessages);
        EXPECT_EQ(archive.file, nullptr);
      }

      // The conversion writes every surviving message, without the library.
      const Conversion conversion = ConvertWithoutTheLibrary(path, "manifest-data");
      ASSERT_NE(conversion.file, nullptr);
      ndbtest::ExpectFoldersInTheirPlaces(ndb::ListFolderTree(*conversion.file));
      EXPECT_EQ(conversion.run.written, static_cast<int32_t>(surviving.size()));
      EXPECT_EQ(conversion.run.leftOut.damagedMessages, static_cast<int32_t>(leafOfMessage.size() - surviving.size()));
      EXPECT_EQ(conversion.run.leftOut.damagedOtherItems, 0);
      // So does the collection of messages.
      std::vector<brantic::CollectedMessage> collected;
      brantic::CollectNodeDatabaseMessages(*conversion.file, collected);
      EXPECT_EQ(collected.size(), surviving.size());
    }
  }
}

}  // namespace

// A leaf read in part, one entry copied over another and its checksum made right, loses only
// that entry's node: a folder it still lists is found, not lost with it, so the folder keeps its
// messages and none is filed in "Lost&Found" as well; every message found is counted once.
TEST_F(DamagedNodeIndex, AFolderOnALeafReadInPartIsNotLost) {
  const ndb::Bytes intactBytes = Generated("folders-in-part.pst", {7, 12, 400, 0, 0, false, false});
  const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(intactBytes);
  ASSERT_NE(intact, nullptr);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact, intactBytes);
  const size_t entrySize = 4 * layout.width;
  const auto nidAt = [&](uint64_t leaf, unsigned entry) {
    return static_cast<uint32_t>(ndb::LoadLe(&intactBytes[leaf + entry * entrySize], 4));
  };
  // A folder with messages whose leaf lists a message after it, which the entry before it is
  // copied over.
  uint64_t leaf = 0;
  unsigned overwritten = 0;
  for (const ndb::FolderSummary& folder : ndb::ListFolderTree(*intact)) {
    if (folder.depth == 0 || folder.messageCount == 0) continue;
    const uint64_t page = leafOf(folder.nid);
    const unsigned entries = intactBytes[page + layout.pageMetaAt];
    unsigned at = 0;
    while (at < entries && nidAt(page, at) != folder.nid) ++at;
    for (unsigned entry = at + 1; entry < entries && overwritten == 0; ++entry) {
      if (ndb::NodeType(nidAt(page, entry)) == ndb::kNodeTypeNormalMessage) overwritten = entry;
    }
    if (overwritten > 0) {
      leaf = page;
      break;
    }
  }
  ASSERT_GT(overwritten, 0u);
  ndb::Bytes bytes = intactBytes;
  ndbtest::CopyLeafEntry(intactBytes, bytes, layout, leaf, overwritten - 1, overwritten, true);
  const std::filesystem::path path = Write(bytes, "leaf-in-part.pst");

  PstArchive archive;
  ASSERT_TRUE(ndbtest::OpenOnTheNodeDatabase(archive, path));
  ASSERT_FALSE(archive.nodeDatabase->LostNodeRanges().empty());
  size_t found = 0;
  for (const ndb::NodeEntry& node : archive.nodeDatabase->Nodes()) {
    found += ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage ? 1 : 0;
  }
  EXPECT_EQ(found, ndbtest::MessageLeaves(*intact, leafOf).size() - 1);
  EXPECT_EQ(archive.lostFoundFolderIndex, -1);
  int32_t counted = 0;
  std::set<uint32_t> shown;
  for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
    counted += archive.folders[static_cast<size_t>(folder)].messageCount;
    const std::set<uint32_t> rows = ndbtest::ReadRows(archive, folder, true);
    shown.insert(rows.begin(), rows.end());
  }
  EXPECT_EQ(counted, static_cast<int32_t>(found));
  EXPECT_EQ(shown.size(), found);
}

// A folder lost with its parent's hierarchy table and some of its messages (each lost node's
// entry overwritten by another of its leaf, the leaf's checksum made right): when its contents
// table survives, the table names the messages lost with the folder; when the table is lost
// with it and so are all its messages, only their blocks remember them. Either way they are
// counted in "Lost&Found", made for the count when nothing of the folder was found, so every
// message is shown or counted, in the list, the export and the conversion.
TEST_F(DamagedNodeIndex, AFolderLostWithItsParentsHierarchyTableCountsItsLostMessages) {
  const ndb::Bytes intactBytes = Generated("lost-folder.pst", {7, 12, 400, 0, 0, false, false});
  const std::unique_ptr<ndb::NdbFile> intact = OpenInPlace(intactBytes);
  ASSERT_NE(intact, nullptr);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact, intactBytes);
  const std::vector<ndb::FolderSummary> tree = ndb::ListFolderTree(*intact);
  int32_t totalMessages = 0;
  for (const ndb::FolderSummary& folder : tree) totalMessages += static_cast<int32_t>(folder.messageCount);
  // A folder without sub-folders, which "Lost&Found" would hold.
  const auto chosen = std::find_if(tree.begin(), tree.end(), [&tree](const ndb::FolderSummary& folder) {
    return folder.depth >= 2 && folder.messageCount >= 4 &&
           std::none_of(tree.begin(), tree.end(), [&folder](const ndb::FolderSummary& other) {
             return other.parentNid == folder.nid && other.nid != folder.nid;
           });
  });
  ASSERT_NE(chosen, tree.end());
  const auto messages = intact->MessagesByFolder().MessagesOf(chosen->nid);

  struct Case {
    const char* name;
    bool contentsTableLost;  // with every message of the folder, else every other one
  };
  for (const Case c : {Case{"its contents table survives", false}, Case{"its contents table is lost too", true}}) {
    SCOPED_TRACE(c.name);
    // The folder, its parent's hierarchy table and its messages lost.
    std::set<uint32_t> lost{chosen->nid, ndb::CompanionNid(chosen->parentNid, ndb::kNodeTypeHierarchyTable)};
    if (c.contentsTableLost) lost.insert(ndb::CompanionNid(chosen->nid, ndb::kNodeTypeContentsTable));
    int32_t messagesLost = 0;
    for (size_t i = 0; i < messages.size(); i += c.contentsTableLost ? 1 : 2) {
      lost.insert(messages[i]->nid);
      ++messagesLost;
    }
    const size_t entrySize = 4 * layout.width;
    ndb::Bytes bytes = intactBytes;
    for (const uint32_t nid : lost) {
      const uint64_t leaf = leafOf(nid);
      const unsigned entries = intactBytes[leaf + layout.pageMetaAt];
      const auto nidAt = [&](unsigned entry) {
        return static_cast<uint32_t>(ndb::LoadLe(&intactBytes[leaf + entry * entrySize], 4));
      };
      unsigned at = 0;
      while (at < entries && nidAt(at) != nid) ++at;
      ASSERT_LT(at, entries);
      // Another entry of the leaf whose node is kept.
      unsigned other = 0;
      while (other < entries && (other == at || lost.count(nidAt(other)) > 0)) ++other;
      ASSERT_LT(other, entries);
      ndbtest::CopyLeafEntry(intactBytes, bytes, layout, leaf, other, at, true);
    }
    const std::filesystem::path path = Write(bytes, "lost-folder-copy.pst");

    PstArchive archive;
    ASSERT_TRUE(ndbtest::OpenOnTheNodeDatabase(archive, path));
    ASSERT_EQ(archive.nodeDatabase->FindNode(chosen->nid), nullptr);
    ASSERT_GE(archive.lostFoundFolderIndex, 0);
    int32_t shown = 0;
    int32_t counted = 0;
    for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
      shown += static_cast<int32_t>(ndbtest::ReadRows(archive, folder, true).size());
      counted += archive.folders[static_cast<size_t>(folder)].unreadableMessages;
    }
    EXPECT_EQ(shown, totalMessages - messagesLost);
    EXPECT_EQ(shown + counted, totalMessages);
    // The export of "Lost&Found" gives each lost message a damaged row.
    const testsupport::ReportFile report = ExportReport(archive, archive.lostFoundFolderIndex, "export-lost-folder");
    EXPECT_TRUE(report.wellFormed);
    EXPECT_EQ(static_cast<int32_t>(ndbtest::DamagedRows(report).size()),
              archive.folders[static_cast<size_t>(archive.lostFoundFolderIndex)].unreadableMessages);

    const testsupport::ManifestRun run = ConvertWithoutTheLibrary(path, "manifest-lost-folder").run;
    EXPECT_EQ(run.written, shown);
    EXPECT_EQ(run.written + run.leftOut.damagedMessages, totalMessages);
  }
}
