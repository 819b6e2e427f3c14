// A lost page of the block index on real mailboxes: the e-mail whose blocks it listed are
// counted as damaged in their folders (also before their rows are read), in the export's report and in the conversion (other
// items there as such), the others read as before, and no road turns to the library, whose open
// refuses such a file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/export/attachment_export.h"
#include "mail/helpers/wide_text.h"
#include "mail/log/engine_error.h"
#include "mail/ndb/block_index.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/tree_page.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/ndb/file_bytes.h"
#include "tests/mail/support/attachment_report_reader.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace {

const std::filesystem::path kFixtures = TAMBLET_FIXTURE_DIR;

// The rows of each folder, by the folder's node id, and its unreadable count.
struct FolderRows {
  std::set<uint32_t> rows;
  int32_t unreadable = 0;
};

// With `countedBeforeRows`, the messages lost with pages of the block index are counted after the
// open, before any row is read, as the window's count of its folders does.
std::map<uint32_t, FolderRows> ReadEveryFolder(const std::filesystem::path& path,
                                               int64_t* countedBeforeRows = nullptr) {
  std::map<uint32_t, FolderRows> folders;
  PstArchive archive;
  std::string error;
  EXPECT_TRUE(archive.Open(path, error, true)) << error;
  const std::atomic<bool> noStop{false};
  if (countedBeforeRows != nullptr) *countedBeforeRows = archive.CountMessagesOnLostBlockPages(noStop);
  for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
    const PstFolderInfo& info = archive.folders[static_cast<size_t>(folder)];
    EXPECT_TRUE(archive.LoadAllFolderMessages(folder, error)) << WideToUtf8(info.path) << ": " << error;
    FolderRows& read = folders[info.identifier];
    for (const int32_t index : archive.GetFolderMessageIndices(folder)) {
      read.rows.insert(archive.messages[static_cast<size_t>(index)].identifier);
    }
    read.unreadable = info.unreadableMessages;
  }
  EXPECT_EQ(archive.file, nullptr);
  return folders;
}

// The message nodes of the folder with the most of them.
std::span<const ndb::NodeEntry* const> LargestFolderMessages(const ndb::NdbFile& file) {
  std::span<const ndb::NodeEntry* const> largest;
  for (const ndb::NodeEntry& node : file.Nodes()) {
    const auto messages = file.MessagesByFolder().MessagesOf(node.nid);
    if (messages.size() > largest.size()) largest = messages;
  }
  return largest;
}

TEST(LostBlockPage, CostsTheMessagesWhoseBlocksItListedAndCountsThem) {
  struct Case {
    const char* name;
    const char* fixture;
    bool leaf;  // the leaf page, else the page below the root
  };
  const Case cases[] = {
      {"a page between the root and the leaves", "enron.pst", false},
      {"a leaf page of a 4 KiB-page file", "pstextractortest@outlook.com.ost", true},
  };
  testsupport::ScratchRuntimeFolder runtime;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path intactPath = kFixtures / c.fixture;
    ndb::Bytes bytes = ndbtest::ReadBytesOf(intactPath);
    std::string refusal;
    const std::unique_ptr<ndb::NdbFile> intact = ndb::NdbFile::Open(intactPath, refusal);
    ASSERT_NE(intact, nullptr) << refusal;
    const ndb::FormatLayout& layout = ndb::LayoutOf(intact->Header().format);
    // The page on the way to the block of the largest folder's middle message.
    const std::span<const ndb::NodeEntry* const> messages = LargestFolderMessages(*intact);
    ASSERT_FALSE(messages.empty());
    const std::vector<uint64_t> pages =
        ndb::PagesOnTheWayTo(*ndb::MemorySource(bytes), layout, intact->Header().blockTreeRoot,
                             ndb::kPageTypeBlockTree, messages[messages.size() / 2]->dataBid);
    ASSERT_GE(pages.size(), c.leaf ? 2u : 3u);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(c.leaf ? pages.back() : pages[1]), layout.pageSize, 0);
    const std::filesystem::path path = runtime.path() / (std::string("lost-block-page-") + c.fixture);
    ndbtest::WriteBytesTo(path, bytes);

    // The items whose own blocks the page listed, and the e-mail among them.
    std::string error;
    const std::unique_ptr<ndb::NdbFile> damaged = ndb::NdbFile::Open(path, error);
    ASSERT_NE(damaged, nullptr) << error;
    size_t lost = 0;
    size_t lostMail = 0;
    for (const ndb::NodeEntry& node : damaged->Nodes()) {
      if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage) continue;
      try {
        static_cast<void>(ndb::MessageObject(*damaged, node).RowFields());
      } catch (const ndb::LostBlockPage&) {
        ++lost;
        const std::string itemClass = ndb::MessageObject(*intact, node).RowFields().messageClass;
        lostMail += ndb::MayBeEmail(ndb::ContentsRow{node.nid, itemClass, {}, 0}) ? 1 : 0;
      }
    }
    ASSERT_GT(lost, 0u);

    // Every folder lists, without the library; a message it no longer shows is counted there.
    const std::map<uint32_t, FolderRows> before = ReadEveryFolder(intactPath);
    const std::map<uint32_t, FolderRows> after = ReadEveryFolder(path);
    ASSERT_EQ(after.size(), before.size());
    int32_t unreadable = 0;
    for (const auto& [folder, read] : after) {
      const FolderRows& intactRows = before.at(folder);
      size_t kept = 0;
      for (const uint32_t row : read.rows) kept += intactRows.rows.count(row);
      EXPECT_EQ(kept, read.rows.size()) << folder;
      EXPECT_LE(intactRows.rows.size() - kept, static_cast<size_t>(read.unreadable)) << folder;
      unreadable += read.unreadable;
    }
    EXPECT_GE(static_cast<size_t>(unreadable), lostMail);
    EXPECT_LE(static_cast<size_t>(unreadable), lost);
    // Counted before the rows are read, the same messages, each once.
    int64_t countedBeforeRows = -1;
    const std::map<uint32_t, FolderRows> checkedFirst = ReadEveryFolder(path, &countedBeforeRows);
    EXPECT_EQ(countedBeforeRows, unreadable);
    for (const auto& [folder, read] : after) EXPECT_EQ(checkedFirst.at(folder).unreadable, read.unreadable) << folder;
    int64_t countedInIntact = -1;
    static_cast<void>(ReadEveryFolder(intactPath, &countedInIntact));
    EXPECT_EQ(countedInIntact, 0);

    // The export gives each message it cannot read a "damaged" row.
    PstArchive archive;
    ASSERT_TRUE(archive.Open(path, error, true)) << error;
    std::vector<PwxFolderSelection> everyFolder;
    for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
      everyFolder.push_back({folder, {}});
    }
    const std::filesystem::path destination = runtime.path() / "export";
    std::filesystem::remove_all(destination);
    // Its result is the intact file's: true when some attachment was written.
    static_cast<void>(ExtractPstAttachments(archive, destination, PwxExportOptions{}, everyFolder));
    EXPECT_EQ(std::string(GetLastEngineError()).find("libpff"), std::string::npos) << GetLastEngineError();
    EXPECT_EQ(archive.file, nullptr);
    const testsupport::ReportFile report = testsupport::ReadAttachmentReport(destination);
    ASSERT_TRUE(report.wellFormed);
    size_t damagedRows = 0;
    for (const testsupport::ReportRow& row : report.rows) damagedRows += row.status == "damaged" ? 1 : 0;
    EXPECT_GE(damagedRows, lostMail);

    // The conversion writes what it wrote before or counts it damaged, without the library.
    const testsupport::ManifestRun intactRun = testsupport::WriteManifestWithoutTheLibrary(
        *intact, ndb::ListFolderTree(*intact), runtime.path() / "intact-data");
    const testsupport::ManifestRun run = testsupport::WriteManifestWithoutTheLibrary(
        *damaged, ndb::ListFolderTree(*damaged), runtime.path() / "damaged-data");
    EXPECT_EQ(run.libraryAsked, 0);
    EXPECT_GE(run.written + run.leftOut.damagedMessages, intactRun.written);
    EXPECT_GE(run.leftOut.damagedMessages, static_cast<int32_t>(lostMail));
    EXPECT_GE(run.leftOut.damagedMessages + run.leftOut.damagedOtherItems, static_cast<int32_t>(lost));
  }
}

}  // namespace
