// The attachment export over the node database and over the library alone: the same files
// with the same names and bytes, and the same report, on the real and a generated mailbox;
// damaged messages lose their attachments alone, without the library.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "mail/archive/ndb_message_road.h"
#include "mail/export/attachment_export.h"
#include "mail/export/attachment_report_csv.h"
#include "mail/log/pst_log.h"
#include "mail/ndb/message_object.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/export_tree.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"

namespace fs = std::filesystem;

namespace {

struct RoadsMailbox {
  const char* name;
  const char* file;  // null for a generated mailbox
  bool everyOption;  // all option cases, else the first only (the real mailbox is slow)
};

void PrintTo(const RoadsMailbox& mailbox, std::ostream* out) { *out << mailbox.name; }

// The walk's counts of messages read over the node database and through the library.
struct RoadCounts {
  int ndb = 0;
  int library = 0;
  int damaged = 0;
};
RoadCounts counts;

void CountRoads(const char*, const char* line) {
  const std::string text = line;
  const size_t at = text.find(" node database ");
  if (text.find("export_walk") == std::string::npos || at == std::string::npos) return;
  int ndb = 0;
  int library = 0;
  int damaged = 0;
  if (std::sscanf(text.c_str() + at, " node database %d library %d damaged %d", &ndb, &library, &damaged) == 3) {
    counts.ndb += ndb;
    counts.library += library;
    counts.damaged += damaged;
  }
}

struct Options {
  const char* name;
  bool embeddedAsMessages;
  PwxExportOptions export_;
};

std::vector<Options> OptionCases() {
  PwxExportOptions everything;
  everything.includeInline = true;
  everything.skipSmall = false;
  PwxExportOptions named;
  named.dateNaming = true;
  named.folderTree = false;
  named.skipDuplicates = true;
  named.skipSmallKb = 4;
  return {{"EverythingInTheTree", false, everything},
          {"DatedNamesFlatWithoutDuplicates", false, named},
          {"AttachedMessagesAsMail", true, everything}};
}

class ExportRoads : public ::testing::TestWithParam<RoadsMailbox> {
 protected:
  void SetUp() override {
    // Attached messages, inline parts, nameless attachments, names in several scripts.
    const pstwriter::GeneratorRecipe recipe{21, 4, 80, 4, 6000, true, true};
    mailbox_ = testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, scratch_.path());
    archive_.treeFromNodeDatabase = false;  // the library's road until a test sets one
    ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
    for (size_t i = 0; i < archive_.folders.size(); ++i) selections_.push_back({static_cast<int32_t>(i), {}});
  }

  void TearDown() override { SetPstLogCallback(nullptr); }

  std::map<std::string, std::string> Export(const Options& options, const std::string& name) {
    return Export(archive_, options, name);
  }
  std::map<std::string, std::string> Export(PstArchive& archive, const Options& options,
                                            const std::string& name) {
    SetPstLogCallback(CountRoads);
    counts = {};
    archive.exportEmbeddedMessages = options.embeddedAsMessages;
    const fs::path destination = scratch_.path() / name;
    EXPECT_TRUE(ExtractPstAttachments(archive, destination, options.export_, selections_, nullptr, &exportedDamaged));
    return testsupport::ReadExportTree(destination);
  }

  // The node database over `bytes` (kept alive by the test).
  void UseNodeDatabase(const std::vector<uint8_t>& bytes) {
    std::string refusal;
    archive_.nodeDatabase = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
    ASSERT_TRUE(archive_.nodeDatabase) << refusal;
  }

  testsupport::ScratchRuntimeFolder scratch_;
  int32_t exportedDamaged = -1;  // the damaged messages the last export gave
  fs::path mailbox_;
  PstArchive archive_;
  std::string error_;
  std::vector<PwxFolderSelection> selections_;
};

TEST_P(ExportRoads, BothRoadsWriteTheSameFilesAndReport) {
  const std::string text = testsupport::ReadFileBytes(mailbox_);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  std::vector<Options> cases = OptionCases();
  if (!GetParam().everyOption) cases.resize(1);
  for (const Options& options : cases) {
    SCOPED_TRACE(options.name);
    archive_.nodeDatabase.reset();
    const auto library = Export(options, std::string(options.name) + "-library");
    UseNodeDatabase(bytes);
    const auto ours = Export(options, std::string(options.name) + "-ndb");
    EXPECT_GT(counts.ndb, 0);
    if (!options.embeddedAsMessages) {
      EXPECT_EQ(counts.library, 0);
    }
    ASSERT_GT(library.size(), 3u);
    EXPECT_TRUE(ours == library) << ours.size() << " files beside " << library.size();
    // Opened the fast way, the export leaves the library's file unopened unless attached
    // messages are exported through it.
    PstArchive fast;
    ASSERT_TRUE(fast.Open(mailbox_, error_, true)) << error_;
    ASSERT_TRUE(fast.nodeDatabase);
    ASSERT_EQ(fast.folders.size(), archive_.folders.size());
    EXPECT_TRUE(Export(fast, options, std::string(options.name) + "-fast") == library);
    if (!options.embeddedAsMessages) {
      EXPECT_EQ(fast.file, nullptr);
    }
    for (const auto& [path, contents] : library) {
      auto it = ours.find(path);
      if (it == ours.end()) {
        ADD_FAILURE() << "missing " << path;
      } else if (it->second != contents) {
        ADD_FAILURE() << "differs " << path;
      }
    }
  }
}

// Tolerant loads of attached messages stay with the library: with attached messages exported
// as mail, the messages that hold one are read there one by one and the export comes out the
// same; the others are read over the node database.
TEST_P(ExportRoads, MessagesLeftToTheLibraryAreReadThereOneByOne) {
  if (GetParam().file != nullptr) GTEST_SKIP() << "the real mailbox holds no attached message";
  const std::string text = testsupport::ReadFileBytes(mailbox_);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  archive_.tolerantMessages = true;
  const Options options = OptionCases().back();
  ASSERT_TRUE(options.embeddedAsMessages);
  const auto library = Export(options, "library");
  UseNodeDatabase(bytes);
  const auto mixed = Export(options, "mixed");
  EXPECT_GT(counts.ndb, 0);
  EXPECT_GT(counts.library, 0);
  EXPECT_EQ(counts.damaged, 0);
  ASSERT_GT(library.size(), 3u);
  EXPECT_TRUE(mixed == library) << mixed.size() << " files beside " << library.size();
}

// Every other message with attachments has the heap signature of its property block, or of
// its first attachment's, damaged: the export over that copy loses those messages' attachments
// alone, reports each such message once as damaged and never opens the library's file.
TEST_P(ExportRoads, DamagedMessagesLoseOnlyTheirAttachmentsWithoutTheLibrary) {
  const std::string text = testsupport::ReadFileBytes(mailbox_);
  const Options options = OptionCases().front();
  auto library = Export(options, "library");
  library.erase(std::string(kAttachmentReportFileName));
  for (const bool inAttachment : {false, true}) {
    SCOPED_TRACE(inAttachment ? "attachment" : "message");
    std::vector<uint8_t> damaged(text.begin(), text.end());
    size_t damagedMessages = 0;  // the export meets a damaged row of any class, damaged attachments of mail
    size_t lostFiles = 0;        // every attachment with data of its own is written by these options
    {
      std::string refusal;
      auto sound = ndb::NdbFile::Open(ndb::MemorySource(damaged), refusal);
      ASSERT_TRUE(sound) << refusal;
      size_t withSubnodes = 0;
      for (const ndb::NodeEntry& node : sound->Nodes()) {
        if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage || node.subnodeBid == 0) continue;
        if (++withSubnodes % 2) continue;  // every other one; the rest read whole
        const ndb::MessageObject message(*sound, node);
        const std::vector<ndb::AttachmentSummary> attachments = message.Attachments();
        uint64_t bid = node.dataBid;
        if (inAttachment) {
          if (attachments.empty()) continue;
          for (const ndb::SubnodeEntry& subnode : sound->ReadSubnodes(node.subnodeBid)) {
            if (subnode.nid == attachments.front().nid) bid = subnode.dataBid;
          }
          if (bid == node.dataBid) continue;
        }
        const std::optional<ndb::BlockEntry> block = sound->FindBlock(bid & ~uint64_t{2});
        if (!block || (bid & 2)) continue;
        const bool mail = brantic::IsMailItemType(NdbMailItemType(message.RowFields()));
        for (const ndb::AttachmentSummary& attachment : attachments) {
          if (mail && !attachment.IsAttachedMessage() && attachment.dataSize > 0) ++lostFiles;
        }
        damaged[block->offset + 2] ^= 0xFF;  // the heap signature
        if (mail || !inAttachment) ++damagedMessages;
      }
      ASSERT_GT(damagedMessages, 2u);
      ASSERT_GT(lostFiles, 0u);
    }
    const std::string name = inAttachment ? "attachment-damaged" : "message-damaged";
    const fs::path damagedFile = scratch_.path() / (name + ".pst");
    std::ofstream(damagedFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    PstArchive fast;
    ASSERT_TRUE(fast.Open(damagedFile, error_, true)) << error_;
    ASSERT_TRUE(fast.nodeDatabase);
    ASSERT_EQ(fast.folders.size(), archive_.folders.size());
    auto ours = Export(fast, options, name);
    EXPECT_GT(counts.ndb, 0);
    EXPECT_EQ(counts.library, 0);
    EXPECT_EQ(counts.damaged, static_cast<int>(damagedMessages));
    EXPECT_EQ(fast.file, nullptr);
    const std::string report = ours[std::string(kAttachmentReportFileName)];
    size_t damagedRows = 0;
    for (size_t at = report.find(",\"damaged\","); at != std::string::npos; at = report.find(",\"damaged\",", at + 1))
      ++damagedRows;
    EXPECT_EQ(damagedRows, damagedMessages);
    EXPECT_EQ(exportedDamaged, static_cast<int32_t>(damagedRows));
    // The files written are the library's, less the attachments of the damaged messages.
    ours.erase(std::string(kAttachmentReportFileName));
    std::multiset<std::string> unmatched;
    for (const auto& [path, contents] : library) unmatched.insert(contents);
    for (const auto& [path, contents] : ours) {
      const auto it = unmatched.find(contents);
      if (it == unmatched.end()) {
        ADD_FAILURE() << "not among the library's files: " << path;
      } else {
        unmatched.erase(it);
      }
    }
    EXPECT_EQ(unmatched.size(), lostFiles);
  }
}

// Chosen messages walk the node database by the positions the library gives them, and come
// out as the library writes them.
TEST_P(ExportRoads, ChosenMessagesWalkTheNodeDatabaseAsTheLibraryReadsThem) {
  PstArchive fast;
  ASSERT_TRUE(fast.Open(mailbox_, error_, true)) << error_;
  ASSERT_TRUE(fast.nodeDatabase);
  selections_.clear();
  for (size_t i = 0; i < fast.folders.size(); ++i) {
    if (fast.folders[i].messageCount >= 3) selections_.push_back({static_cast<int32_t>(i), {0, 2}});
  }
  ASSERT_FALSE(selections_.empty());
  const Options options = OptionCases().front();
  const auto library = Export(options, "library");
  const auto chosen = Export(fast, options, "chosen");
  EXPECT_GT(counts.ndb, 0);
  EXPECT_EQ(counts.library, 0);
  EXPECT_TRUE(chosen == library) << chosen.size() << " files beside " << library.size();
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, ExportRoads,
                         ::testing::Values(RoadsMailbox{"EnronPst", "enron.pst", false},
                                           RoadsMailbox{"Generated", nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
