// Damage in the node index of a large folder: a page that cannot be read costs the messages it
// listed alone, and each is counted where damaged messages are (the folder's unreadable count,
// a "damaged" row of the export's report with the subject and date of the folder's contents
// table, the conversion's left-out count), the library's file never opened, and those of a
// folder whose contents table was lost by its content count; a page that is not the one its
// parent names is unreadable, and a node listed twice is read once; a root of either index that
// cannot be read fails the open and the conversion with its cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_to_pst.h"
#include "mail/export/attachment_export.h"
#include "mail/export/export_names.h"
#include "mail/pff/item_properties.h"
#include "mail/log/engine_error.h"
#include "mail/message/pst_message.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/tree_page.h"
#include "tests/mail/ndb/damaged_mailbox_checks.h"
#include "tests/mail/ndb/sealed_page.h"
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

// A page that is not what its parent names (a leaf read twice, or one that a flipped bit in its
// parent's pointer leads to, the parent then failing its checksum), or a leaf with one entry copied
// over the next and its checksum made right, costs the messages of its own ids alone: each
// message still found is shown once, the lost e-mail alone is the folder's unreadable count and
// has a damaged row with its date from the contents table, and the conversion counts the lost
// appointments apart. A contents table that cannot be read leaves only the folder's content
// count: the lost are counted as e-mail, whatever their class.
TEST_F(DamagedNodeIndex, APageNotWhatItsParentNamesCostsItsOwnMessagesOnce) {
  ndb::Bytes intactBytes;
  {
    const std::filesystem::path path = runtime_->path() / "appointments.pst";
    pstwriter::WriteGeneratedMailbox(path, {31, 1, 600, 0, 0, true, false});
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
  // Every message by node id, with its subject, date and whether it is e-mail.
  struct Message {
    std::string subject;
    std::string date;
    bool email = false;
  };
  std::map<uint32_t, Message> messages;
  for (const ndb::NodeEntry& node : intact->Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage) continue;
    ndb::MessageRowFields fields = ndb::MessageObject(*intact, node).RowFields();
    messages[node.nid] = {StripSubjectMarker(fields.subject), FormatExportDateText(fields.deliveryTime),
                          ndb::ClassifyMessageClass(fields.messageClass) != ndb::MessageKind::kOther};
  }
  std::vector<uint32_t> ids;
  for (const auto& [nid, message] : messages) ids.push_back(nid);
  std::vector<uint64_t> leaves;
  for (const ndb::NodeEntry& node : intact->Nodes()) {
    if (leaves.empty() || leaves.back() != leafOf(node.nid)) leaves.push_back(leafOf(node.nid));
  }
  // The damaged leaf lists e-mail and an appointment, and comes after another leaf.
  const auto onLeafOf = [&](uint64_t page) {
    std::set<uint32_t> listed;
    for (const uint32_t nid : ids) {
      if (leafOf(nid) == page) listed.insert(nid);
    }
    return listed;
  };
  const auto leafAt = std::find_if(leaves.begin() + 1, leaves.end(), [&](uint64_t page) {
    const std::set<uint32_t> listed = onLeafOf(page);
    return std::any_of(listed.begin(), listed.end(), [&](uint32_t nid) { return messages[nid].email; }) &&
           std::any_of(listed.begin(), listed.end(), [&](uint32_t nid) { return !messages[nid].email; });
  });
  ASSERT_NE(leafAt, leaves.end());
  const uint64_t leaf = *leafAt;
  const uint64_t leafBefore = *std::prev(leafAt);
  const std::set<uint32_t> onLeaf = onLeafOf(leaf);
  // The entry copied over: the first message of the leaf after its first entry.
  const size_t entrySize = 4 * layout.width;
  const unsigned entries = intactBytes[leaf + layout.pageMetaAt];
  unsigned copiedOver = 1;
  while (copiedOver < entries &&
         ndb::NodeType(static_cast<uint32_t>(ndb::LoadLe(&intactBytes[leaf + copiedOver * entrySize], 4))) !=
             ndb::kNodeTypeNormalMessage) {
    ++copiedOver;
  }
  ASSERT_LT(copiedOver, entries);
  const uint32_t copiedOverNid = static_cast<uint32_t>(ndb::LoadLe(&intactBytes[leaf + copiedOver * entrySize], 4));
  const uint32_t folderNid = intact->FindNode(ids.front())->parentNid;
  const ndb::NodeEntry* contentsTable = intact->FindNode((folderNid & ~uint32_t{0x1F}) | 0x0E);
  ASSERT_NE(contentsTable, nullptr);
  const std::optional<ndb::BlockEntry> tableBlock = intact->FindBlock(contentsTable->dataBid);
  ASSERT_TRUE(tableBlock.has_value());
  ASSERT_NE(leafOf(contentsTable->nid), leaf);
  // An appointment elsewhere whose data are damaged as well: with no table to name its class,
  // it counts as e-mail.
  const auto appointment = std::find_if(messages.begin(), messages.end(), [&](const auto& entry) {
    return !entry.second.email && onLeaf.count(entry.first) == 0;
  });
  ASSERT_NE(appointment, messages.end());
  const std::optional<ndb::BlockEntry> appointmentBlock =
      intact->FindBlock(intact->FindNode(appointment->first)->dataBid);
  ASSERT_TRUE(appointmentBlock.has_value());

  struct Case {
    const char* name;
    std::function<void(ndb::Bytes&)> damage;
    std::set<uint32_t> lost;
    bool listed;  // the contents table still reads: the lost are known by their rows
  };
  const auto copyLeaf = [&](ndb::Bytes& b) {
    std::copy_n(intactBytes.begin() + static_cast<std::ptrdiff_t>(leafBefore), layout.pageSize,
                b.begin() + static_cast<std::ptrdiff_t>(leaf));
  };
  // The entry of the leaf's parent that leads to it: a bit of its offset flipped leads elsewhere,
  // and the parent then fails its checksum.
  uint64_t parent = intact->Header().nodeTreeRoot.offset;
  uint64_t pointer = 0;
  while (pointer == 0) {
    const unsigned level = intactBytes[parent + layout.pageMetaAt + 3];
    const unsigned count = intactBytes[parent + layout.pageMetaAt];
    ASSERT_GT(level, 0u);
    uint64_t next = 0;
    for (unsigned i = 0; i < count; ++i) {
      const uint64_t entry = parent + i * 3 * layout.width;
      if (ndb::LoadLe(&intactBytes[entry], layout.width) > *onLeaf.begin()) break;
      next = ndb::LoadLe(&intactBytes[entry + 2 * layout.width], layout.width);
      if (level == 1 && next == leaf) pointer = entry + 2 * layout.width;
    }
    parent = next;
  }
  const Case cases[] = {
      {"a leaf read twice", copyLeaf, onLeaf, true},
      {"a bit flipped in the pointer to a leaf", [&](ndb::Bytes& b) { b[pointer + 1] ^= 0x02; }, onLeaf, true},
      {"an entry copied over the next",
       [&](ndb::Bytes& b) {
         std::copy_n(intactBytes.begin() + static_cast<std::ptrdiff_t>(leaf + (copiedOver - 1) * entrySize), entrySize,
                     b.begin() + static_cast<std::ptrdiff_t>(leaf + copiedOver * entrySize));
         ndbtest::SealTreePage(&b[leaf], layout, ndbtest::TreePageBidOf(intactBytes, leaf, layout));
       },
       {copiedOverNid}, true},
      {"a leaf read twice and the contents table unreadable",
       [&](ndb::Bytes& b) {
         copyLeaf(b);
         std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(tableBlock->offset), tableBlock->size, 0);
         std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(appointmentBlock->offset), appointmentBlock->size, 0);
       },
       onLeaf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.lost.empty());
    ASSERT_LT(c.lost.size(), messages.size());
    std::set<uint32_t> lostEmail;
    std::set<std::string> lostEmailSubjects;
    int32_t lostAppointments = 0;
    int32_t intactEmail = 0;
    for (const auto& [nid, message] : messages) intactEmail += message.email ? 1 : 0;
    for (const uint32_t nid : c.lost) {
      if (messages[nid].email) {
        lostEmail.insert(nid);
        lostEmailSubjects.insert(messages[nid].subject);
      } else {
        ++lostAppointments;
      }
    }
    ASSERT_FALSE(lostEmail.empty());
    ndb::Bytes bytes = intactBytes;
    c.damage(bytes);
    const std::filesystem::path path = Write(bytes, "not-named.pst");

    PstArchive archive;
    ASSERT_TRUE(archive.Open(path, error, true)) << error;
    ASSERT_NE(archive.nodeDatabase, nullptr);
    const int32_t folder = LargestFolder(archive);
    // Each row once: a set of identifiers counts a message shown twice once.
    const std::set<uint32_t> rows = ReadRows(archive, folder, false);
    EXPECT_EQ(archive.GetFolderMessageIndices(folder).size(), rows.size());
    for (const uint32_t nid : c.lost) EXPECT_EQ(rows.count(nid), 0u) << nid;
    const int32_t counted =
        c.listed ? static_cast<int32_t>(lostEmail.size()) : static_cast<int32_t>(c.lost.size()) + 1;
    EXPECT_EQ(static_cast<int32_t>(rows.size()), intactEmail - static_cast<int32_t>(lostEmail.size()));
    EXPECT_EQ(archive.folders[folder].unreadableMessages, counted);

    // A damaged row for each lost e-mail, dated as its message; none for appointments.
    const std::filesystem::path destination = runtime_->path() / "export-not-named";
    std::filesystem::remove_all(destination);
    ExtractPstAttachments(archive, destination, PwxExportOptions{}, {{folder, {}}});
    const testsupport::ReportFile report = testsupport::ReadAttachmentReport(destination);
    ASSERT_TRUE(report.wellFormed);
    std::set<std::string> damagedSubjects;
    for (const testsupport::ReportRow& row : report.rows) {
      if (row.status != "damaged") continue;
      damagedSubjects.insert(row.subject);
      if (row.subject.empty()) continue;  // the damaged appointment, which no table names
      const auto message = std::find_if(messages.begin(), messages.end(),
                                        [&](const auto& entry) { return entry.second.subject == row.subject; });
      ASSERT_NE(message, messages.end()) << row.subject;
      EXPECT_EQ(row.date, message->second.date) << row.subject;
    }
    EXPECT_EQ(damagedSubjects, c.listed ? lostEmailSubjects : std::set<std::string>{""});

    const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(path, error);
    ASSERT_NE(file, nullptr) << error;
    const testsupport::ManifestRun run = testsupport::WriteManifestWithoutTheLibrary(
        *file, ndb::ListFolderTree(*file), runtime_->path() / "manifest-not-named");
    EXPECT_EQ(run.libraryAsked, 0);
    EXPECT_EQ(run.written, intactEmail - static_cast<int32_t>(lostEmail.size()));
    EXPECT_EQ(run.leftOut.damagedMessages, counted);
    EXPECT_EQ(run.leftOut.damagedOtherItems, c.listed ? lostAppointments : 0);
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
