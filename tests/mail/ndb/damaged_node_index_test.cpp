// Damage in the node index of a large folder: a page that cannot be read costs the messages it
// listed alone, and each is counted where damaged messages are (the folder's unreadable count,
// a "damaged" row of the export's report with the subject and date of the folder's contents
// table, the conversion's left-out count), the library's file never opened, and those of a
// folder whose contents table was lost by its content count; a root of either
// index that cannot be read fails the open and the conversion with its cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_to_pst.h"
#include "mail/export/attachment_export.h"
#include "mail/pff/item_properties.h"
#include "mail/log/engine_error.h"
#include "mail/message/pst_message.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/tree_page.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/support/attachment_report_reader.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

using brantic::PstMessageInfo;
using testsupport::LargestFolder;

constexpr uint64_t kFolderMessages = 2200;
constexpr uint64_t kPagesSpan = 4096;

class DamagedNodeIndex : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    runtime_ = new testsupport::ScratchRuntimeFolder();
    const std::filesystem::path intact = runtime_->path() / "intact.pst";
    pstwriter::WriteGeneratedMailbox(intact, {29, 1, kFolderMessages, 0, 0, false, false});
    std::ifstream in(intact, std::ios::binary);
    intact_ = new ndb::Bytes((std::istreambuf_iterator<char>(in)), {});
  }
  static void TearDownTestSuite() {
    delete intact_;
    delete runtime_;
    intact_ = nullptr;
    runtime_ = nullptr;
  }

  // The intact file's subjects of the folder's messages, by node id.
  struct Folder {
    std::unique_ptr<ndb::NdbFile> file;
    std::vector<uint32_t> messages;
  };
  static Folder IntactFolder() {
    Folder folder;
    std::string refusal;
    folder.file = ndb::NdbFile::Open(ndb::MemorySource(*intact_), refusal);
    EXPECT_TRUE(folder.file) << refusal;
    for (const ndb::NodeEntry& node : folder.file->Nodes()) {
      if (ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage) folder.messages.push_back(node.nid);
    }
    return folder;
  }

  static std::filesystem::path Write(const ndb::Bytes& bytes, const std::string& name) {
    const std::filesystem::path path = runtime_->path() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static inline testsupport::ScratchRuntimeFolder* runtime_ = nullptr;
  static inline ndb::Bytes* intact_ = nullptr;
};

// Reads the folder whole or a page at a time as the window does; the node ids of its rows.
std::set<uint32_t> ReadRows(PstArchive& archive, int32_t folder, bool whole) {
  std::string error;
  if (whole) {
    EXPECT_TRUE(archive.LoadAllFolderMessages(folder, error)) << error;
  } else {
    for (int32_t pageRows = 100; !archive.IsFolderFullyLoaded(folder); pageRows = 2000) {
      const int32_t start = archive.GetLoadedMessageCount(folder);
      std::vector<PstMessageInfo> page;
      int32_t next = start;
      EXPECT_TRUE(archive.LoadMessagePage(folder, start, pageRows, next, page, error, true)) << error;
      archive.AppendMessagePage(folder, std::move(page), next);
      if (next <= start) break;
    }
  }
  std::set<uint32_t> identifiers;
  for (int32_t index : archive.GetFolderMessageIndices(folder)) {
    identifiers.insert(archive.messages[static_cast<size_t>(index)].identifier);
  }
  return identifiers;
}

TEST_F(DamagedNodeIndex, AnUnreadablePageCostsItsMessagesAloneAndCountsThem) {
  const Folder intact = IntactFolder();
  ASSERT_EQ(intact.messages.size(), kFolderMessages);
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact.file->Header().format);
  const auto source = ndb::MemorySource(*intact_);
  const auto leafOf = [&](uint32_t nid) {
    return ndb::LeafPageFor(*source, layout, intact.file->Header().nodeTreeRoot, ndb::kPageTypeNodeTree, nid);
  };
  const uint64_t middleLeaf = leafOf(intact.messages[kFolderMessages / 2]);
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
    std::set<uint32_t> lost;
    std::set<std::string> lostSubjects;
    for (const uint32_t nid : intact.messages) {
      const uint64_t leaf = leafOf(nid);
      if (leaf < c.from || leaf >= c.from + c.size) continue;
      lost.insert(nid);
      const ndb::MessageObject message(*intact.file, *intact.file->FindNode(nid));
      lostSubjects.insert(StripSubjectMarker(message.RowFields().subject));
    }
    ASSERT_FALSE(lost.empty());
    ASSERT_FALSE(intact.file->Header().nodeTreeRoot.offset >= c.from &&
                 intact.file->Header().nodeTreeRoot.offset < c.from + c.size);
    ndb::Bytes bytes = *intact_;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(c.from), c.size, 0);
    const std::filesystem::path path = Write(bytes, "damaged.pst");

    // The rows, whole and as the window reads them, and the full messages.
    for (const bool whole : {true, false}) {
      PstArchive archive;
      std::string error;
      ASSERT_TRUE(archive.Open(path, error, true)) << error;
      ASSERT_NE(archive.nodeDatabase, nullptr);
      const int32_t folder = LargestFolder(archive);
      const std::set<uint32_t> rows = ReadRows(archive, folder, whole);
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
    const std::filesystem::path destination = runtime_->path() / "export";
    std::filesystem::remove_all(destination);
    ExtractPstAttachments(archive, destination, PwxExportOptions{}, {{LargestFolder(archive), {}}});
    const testsupport::ReportFile report = testsupport::ReadAttachmentReport(destination);
    ASSERT_TRUE(report.wellFormed);
    std::set<std::string> damagedSubjects;
    for (const testsupport::ReportRow& row : report.rows) {
      if (row.status != "damaged") continue;
      damagedSubjects.insert(row.subject);
      EXPECT_FALSE(row.date.empty()) << row.subject;
    }
    EXPECT_EQ(damagedSubjects, lostSubjects);
    EXPECT_EQ(archive.file, nullptr);

    // The conversion to PST counts them left out, and converts the rest.
    const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(path, error);
    ASSERT_NE(file, nullptr) << error;
    const testsupport::ManifestRun run = testsupport::WriteManifestWithoutTheLibrary(
        *file, ndb::ListFolderTree(*file), runtime_->path() / "manifest-data");
    EXPECT_EQ(run.libraryAsked, 0);
    EXPECT_EQ(run.written, static_cast<int32_t>(kFolderMessages - lost.size()));
    EXPECT_EQ(run.leftOut.damagedMessages, static_cast<int32_t>(lost.size()));
    EXPECT_EQ(run.leftOut.damagedOtherItems, 0);
  }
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
    ndb::Bytes bytes = *intact_;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(c.root), layout.pageSize, 0);
    const std::filesystem::path path = Write(bytes, "root.pst");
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

// A folder whose contents table was on the lost page cannot name its lost messages: the count
// its parent's hierarchy table gives stands for those not found, counted as its unreadable
// messages and left out of the conversion as e-mail; messages still found are not counted again.
TEST_F(DamagedNodeIndex, AFolderWhoseContentsTableIsLostCountsItsMessagesFromItsContentCount) {
  ndb::Bytes intactBytes;
  {
    const std::filesystem::path path = runtime_->path() / "folders.pst";
    pstwriter::WriteGeneratedMailbox(path, {7, 12, 400, 0, 0, false, false});
    std::ifstream in(path, std::ios::binary);
    intactBytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string error;
  const std::unique_ptr<ndb::NdbFile> intact = ndb::NdbFile::Open(ndb::MemorySource(intactBytes), error);
  ASSERT_NE(intact, nullptr) << error;
  const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
  const auto source = ndb::MemorySource(intactBytes);
  const auto leafOf = [&](uint32_t nid) {
    return ndb::LeafPageFor(*source, layout, intact->Header().nodeTreeRoot, ndb::kPageTypeNodeTree, nid);
  };
  const auto companion = [](uint32_t folderNid, uint32_t type) { return (folderNid & ~uint32_t{0x1F}) | type; };
  // A folder with messages whose contents table is on a leaf page apart from its own node, its
  // parent's hierarchy table and the root folder.
  const std::vector<ndb::FolderSummary> tree = ndb::ListFolderTree(*intact);
  const auto chosen = std::find_if(tree.begin(), tree.end(), [&](const ndb::FolderSummary& folder) {
    const uint64_t contentsLeaf = leafOf(companion(folder.nid, 0x0E));
    return folder.depth > 0 && folder.messageCount > 0 && contentsLeaf != leafOf(folder.nid) &&
           contentsLeaf != leafOf(companion(folder.parentNid, 0x0D)) && contentsLeaf != leafOf(ndb::kRootFolderNid);
  });
  ASSERT_NE(chosen, tree.end());
  const std::span<const ndb::NodeEntry* const> messages = intact->MessagesByFolder().MessagesOf(chosen->nid);
  int32_t totalMessages = 0;
  for (const ndb::FolderSummary& folder : tree) totalMessages += static_cast<int32_t>(folder.messageCount);

  struct Case {
    const char* name;
    bool messagesLost;  // the leaf pages of the folder's messages zeroed as well
  };
  for (const Case c : {Case{"its contents table", false}, Case{"its contents table and its messages", true}}) {
    SCOPED_TRACE(c.name);
    std::set<uint64_t> zeroed{leafOf(companion(chosen->nid, 0x0E))};
    if (c.messagesLost) {
      for (const ndb::NodeEntry* message : messages) zeroed.insert(leafOf(message->nid));
    }
    ndb::Bytes bytes = intactBytes;
    for (const uint64_t page : zeroed) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page), layout.pageSize, 0);
    const std::filesystem::path path = Write(bytes, "lost-table.pst");
    const int32_t unlisted = c.messagesLost ? static_cast<int32_t>(messages.size()) : 0;

    PstArchive archive;
    ASSERT_TRUE(archive.Open(path, error, true)) << error;
    ASSERT_NE(archive.nodeDatabase, nullptr);
    const auto folder = archive.folderByIdentifier.find(chosen->nid);
    ASSERT_NE(folder, archive.folderByIdentifier.end());
    const std::set<uint32_t> rows = ReadRows(archive, folder->second, true);
    EXPECT_EQ(rows.size(), messages.size() - static_cast<size_t>(unlisted));
    EXPECT_EQ(archive.folders[static_cast<size_t>(folder->second)].unreadableMessages, unlisted);
    EXPECT_EQ(archive.file, nullptr);
    // The export has no row to give those messages, and does not ask the library for them.
    const std::filesystem::path destination = runtime_->path() / "export-lost-table";
    std::filesystem::remove_all(destination);
    ExtractPstAttachments(archive, destination, PwxExportOptions{}, {{folder->second, {}}});
    EXPECT_TRUE(testsupport::ReadAttachmentReport(destination).wellFormed);
    EXPECT_EQ(archive.file, nullptr);

    const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(path, error);
    ASSERT_NE(file, nullptr) << error;
    const testsupport::ManifestRun run = testsupport::WriteManifestWithoutTheLibrary(
        *file, ndb::ListFolderTree(*file), runtime_->path() / "manifest-data");
    EXPECT_EQ(run.libraryAsked, 0);
    EXPECT_EQ(run.written + run.leftOut.damagedMessages, totalMessages);
    EXPECT_GE(run.leftOut.damagedMessages, unlisted);
    EXPECT_EQ(run.leftOut.damagedOtherItems, 0);
  }
}

}  // namespace
