// Damage in the node index of a large folder: a page that cannot be read costs the messages it
// listed alone, and each is counted where damaged messages are (the folder's unreadable count,
// a "damaged" row of the export's report with the subject and date of the folder's contents
// table, the conversion's left-out count), the library's file never opened, and those of a
// folder whose contents table fails on their lookup or lists one twice by its content count;
// a root of either index that cannot be read fails the open and the conversion with its cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_to_pst.h"
#include "mail/log/engine_error.h"
#include "mail/message/pst_message.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/message_object.h"
#include "mail/pff/item_properties.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/ndb/damaged_node_index_fixture.h"
#include "tests/mail/support/attachment_report_reader.h"

namespace {

using ndbtest::DamagedNodeIndex;
using testsupport::LargestFolder;

constexpr uint64_t kPagesSpan = 4096;

TEST_F(DamagedNodeIndex, AnUnreadablePageCostsItsMessagesAloneAndCountsThem) {
  const Folder intact = IntactFolder();
  ASSERT_EQ(intact.messages.size(), kFolderMessages);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact.file->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact.file, LargeFolderBytes());
  const uint64_t middleLeaf = leafOf(intact.messages[kFolderMessages / 2]);
  const std::map<uint32_t, uint64_t> messageLeaves = ndbtest::MessageLeaves(*intact.file, leafOf);
  struct Case {
    const char* name;
    uint64_t from;
    uint64_t size;
  };
  const Case cases[] = {
      {"a leaf page", middleLeaf, layout.pageSize},
      {"4 KiB over leaf pages", middleLeaf / kPagesSpan * kPagesSpan, kPagesSpan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The messages listed on a page of the span; no page above the leaves lies there.
    const std::set<uint32_t> lost =
        ndbtest::MessagesOn(messageLeaves, [&c](uint64_t leaf) { return leaf >= c.from && leaf < c.from + c.size; });
    std::set<std::string> lostSubjects;
    for (const uint32_t nid : lost) {
      const ndb::MessageObject message(*intact.file, *intact.file->FindNode(nid));
      lostSubjects.insert(StripSubjectMarker(message.RowFields().subject));
    }
    ASSERT_FALSE(lost.empty());
    ASSERT_FALSE(intact.file->Header().nodeTreeRoot.offset >= c.from &&
                 intact.file->Header().nodeTreeRoot.offset < c.from + c.size);
    const std::filesystem::path path = WriteZeroed(LargeFolderBytes(), {c.from}, c.size, "damaged.pst");

    // The rows, whole and as the window reads them, and the full messages.
    for (const bool whole : {true, false}) {
      PstArchive archive;
      std::string error;
      ASSERT_TRUE(archive.Open(path, error, true)) << error;
      ASSERT_NE(archive.nodeDatabase, nullptr);
      const int32_t folder = LargestFolder(archive);
      const std::set<uint32_t> rows = ndbtest::ReadRows(archive, folder, whole);
      EXPECT_EQ(rows.size(), kFolderMessages - lost.size());
      for (const uint32_t nid : lost) EXPECT_EQ(rows.count(nid), 0u) << nid;
      EXPECT_EQ(archive.folders[folder].unreadableMessages, static_cast<int32_t>(lost.size()));
      const std::vector<int32_t> indices = archive.GetFolderMessageIndices(folder);
      ASSERT_FALSE(indices.empty());
      brantic::PstMessage message;
      EXPECT_TRUE(archive.LoadMessageForRow(archive.messages[static_cast<size_t>(indices.back())], message, error))
          << error;
      EXPECT_FALSE(message.subject.empty());
      EXPECT_EQ(archive.file, nullptr);
    }

    // The export's report: one damaged row for each lost message, with its subject and date.
    PstArchive archive;
    std::string error;
    ASSERT_TRUE(archive.Open(path, error, true)) << error;
    const testsupport::ReportFile report = ExportReport(archive, LargestFolder(archive), "export");
    ASSERT_TRUE(report.wellFormed);
    const std::multimap<std::string, std::string> damaged = ndbtest::DamagedRows(report);
    for (const auto& [subject, date] : damaged) EXPECT_FALSE(date.empty()) << subject;
    EXPECT_EQ(ndbtest::SubjectsOf(damaged), lostSubjects);
    EXPECT_EQ(archive.file, nullptr);

    // The conversion to PST counts them left out, and converts the rest.
    const testsupport::ManifestRun run = ConvertWithoutTheLibrary(path, "manifest-data").run;
    EXPECT_EQ(run.written, static_cast<int32_t>(kFolderMessages - lost.size()));
    EXPECT_EQ(run.leftOut.damagedMessages, static_cast<int32_t>(lost.size()));
    EXPECT_EQ(run.leftOut.damagedOtherItems, 0);
  }
}

// A contents table whose first block reads but whose row index, in its later blocks, fails on
// the lookup of the lost ids: the table counts as unreadable once asked, and the folder's lost
// messages are counted from its content count, none shown twice or counted twice.
TEST_F(DamagedNodeIndex, AContentsTableWhoseRowIndexFailsOnLookupCountsFromItsContentCount) {
  const Folder intact = IntactFolder();
  ASSERT_EQ(intact.messages.size(), kFolderMessages);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact.file->Header().format);
  const ndbtest::NodeLeafFinder leafOf(*intact.file, LargeFolderBytes());
  const uint64_t middleLeaf = leafOf(intact.messages[kFolderMessages / 2]);
  const std::set<uint32_t> lost = ndbtest::MessagesOn(ndbtest::MessageLeaves(*intact.file, leafOf),
                                                      [middleLeaf](uint64_t leaf) { return leaf == middleLeaf; });
  ASSERT_FALSE(lost.empty());
  const uint32_t folderNid = intact.file->FindNode(intact.messages.front())->parentNid;
  const ndb::NodeEntry* contentsTable =
      intact.file->FindNode(ndb::CompanionNid(folderNid, ndb::kNodeTypeContentsTable));
  ASSERT_NE(contentsTable, nullptr);
  const std::vector<ndb::BlockEntry> tableBlocks = intact.file->DataLeaves(contentsTable->dataBid);
  ASSERT_GE(tableBlocks.size(), 2u);
  // A later block of the table's heap that its opening does not read and a lookup of the lost
  // ids does.
  const auto damaged = [&](size_t block) {
    ndb::Bytes bytes = LargeFolderBytes();
    ndbtest::ZeroBytes(bytes, middleLeaf, layout.pageSize);
    ndbtest::ZeroBytes(bytes, tableBlocks[block].offset, tableBlocks[block].size);
    return bytes;
  };
  std::string error;
  size_t rowIndexBlock = 1;
  for (; rowIndexBlock < tableBlocks.size(); ++rowIndexBlock) {
    const ndb::Bytes bytes = damaged(rowIndexBlock);  // the source reads these bytes in place
    const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(ndb::MemorySource(bytes), error);
    ASSERT_NE(file, nullptr) << error;
    const ndb::FolderContents contents(*file, folderNid);
    if (contents.Unreadable()) continue;
    const bool listsNone = contents.Lost().empty();
    if (contents.Unreadable()) {
      EXPECT_TRUE(listsNone);
      break;
    }
  }
  ASSERT_LT(rowIndexBlock, tableBlocks.size());
  const std::filesystem::path path = Write(damaged(rowIndexBlock), "row-index.pst");

  PstArchive archive;
  ASSERT_TRUE(archive.Open(path, error, true)) << error;
  ASSERT_NE(archive.nodeDatabase, nullptr);
  const int32_t folder = LargestFolder(archive);
  const std::set<uint32_t> rows = ndbtest::ReadRows(archive, folder, false);
  EXPECT_EQ(archive.GetFolderMessageIndices(folder).size(), rows.size());
  EXPECT_EQ(rows.size(), kFolderMessages - lost.size());
  EXPECT_EQ(archive.folders[folder].unreadableMessages, static_cast<int32_t>(lost.size()));

  const testsupport::ManifestRun run = ConvertWithoutTheLibrary(path, "manifest-row-index").run;
  EXPECT_EQ(run.written, static_cast<int32_t>(kFolderMessages - lost.size()));
  EXPECT_EQ(run.leftOut.damagedMessages, static_cast<int32_t>(lost.size()));
}

// A root that cannot be read leaves no message to find: the open and the conversion fail at
// once with the cause, where the library's walk takes minutes on a large folder.
TEST_F(DamagedNodeIndex, AnUnreadableRootFailsWithItsCause) {
  const Folder intact = IntactFolder();
  const ndb::FileHeader& header = intact.file->Header();
  const ndb::FormatLayout& layout = ndb::LayoutOf(header.format);
  struct Case {
    const char* name;
    uint64_t root;
    const char* cause;
  };
  const Case cases[] = {
      {"block index", header.blockTreeRoot.offset, "root of the block B-tree"},
      {"node index", header.nodeTreeRoot.offset, "root of the node B-tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = WriteZeroed(LargeFolderBytes(), {c.root}, layout.pageSize, "root.pst");
    PstArchive archive;
    std::string error;
    EXPECT_FALSE(archive.Open(path, error, true));
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_EQ(archive.file, nullptr);
    const std::filesystem::path output = runtime_->path() / "converted.pst";
    EXPECT_FALSE(brantic::ConvertOstToPst(path, output, runtime_->path() / "no-writer",
                                          runtime_->path() / "no-seed.pst", 0, true, nullptr));
    EXPECT_NE(std::string(GetLastEngineError()).find(c.cause), std::string::npos) << GetLastEngineError();
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A row index that gives a lost message twice is damaged: the message is counted once, from the
// folder's content count, never twice from the table.
TEST_F(DamagedNodeIndex, ARowIndexThatListsALostMessageTwiceCountsItOnce) {
  const Folder intact = IntactFolder();
  const ndbtest::NodeLeafFinder leafOf(*intact.file, LargeFolderBytes());
  const uint64_t middleLeaf = leafOf(intact.messages[kFolderMessages / 2]);
  const std::set<uint32_t> lost = ndbtest::MessagesOn(ndbtest::MessageLeaves(*intact.file, leafOf),
                                                      [middleLeaf](uint64_t leaf) { return leaf == middleLeaf; });
  ASSERT_FALSE(lost.empty());
  // The last lost message's record of the row index, and the next one's, of a message kept,
  // which is given the lost message's id.
  const uint32_t twice = *lost.rbegin();
  const auto kept = std::upper_bound(intact.messages.begin(), intact.messages.end(), twice);
  ASSERT_NE(kept, intact.messages.end());
  const uint32_t folderNid = intact.file->FindNode(twice)->parentNid;
  const ndb::NodeEntry* contentsTable =
      intact.file->FindNode(ndb::CompanionNid(folderNid, ndb::kNodeTypeContentsTable));
  ASSERT_NE(contentsTable, nullptr);
  ndb::Bytes bytes = LargeFolderBytes();
  ndbtest::ZeroBytes(bytes, middleLeaf, ndb::LayoutOf(intact.file->Header().format).pageSize);
  bool repeated = false;
  for (const ndb::BlockEntry& block : intact.file->DataLeaves(contentsTable->dataBid)) {
    for (uint64_t at = block.offset; !repeated && at + 12 <= block.offset + block.size; ++at) {
      if (ndb::LoadLe(&bytes[at], 4) == twice && ndb::LoadLe(&bytes[at + 8], 4) == *kept) {
        std::copy_n(&bytes[at], 4, &bytes[at + 8]);
        repeated = true;
      }
    }
  }
  ASSERT_TRUE(repeated);
  std::string error;
  const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(ndb::MemorySource(bytes), error);
  ASSERT_NE(file, nullptr) << error;
  const ndb::FolderContents contents(*file, folderNid);
  EXPECT_TRUE(contents.Lost().empty());
  EXPECT_TRUE(contents.Unreadable());

  const std::filesystem::path path = Write(bytes, "row-index-repeats.pst");
  PstArchive archive;
  ASSERT_TRUE(archive.Open(path, error, true)) << error;
  const int32_t folder = LargestFolder(archive);
  EXPECT_EQ(ndbtest::ReadRows(archive, folder, false).size(), kFolderMessages - lost.size());
  EXPECT_EQ(archive.folders[folder].unreadableMessages, static_cast<int32_t>(lost.size()));
}

}  // namespace
