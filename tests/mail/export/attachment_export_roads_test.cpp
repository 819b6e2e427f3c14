// The attachment export over the node database and over the library alone: the same files
// with the same names and bytes, and the same report, on the real and a generated mailbox,
// also when the node database cannot read some messages and the library reads them instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "mail/export/attachment_export.h"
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
};
RoadCounts counts;

void CountRoads(const char*, const char* line) {
  const std::string text = line;
  const size_t at = text.find(" node database ");
  if (text.find("export_walk") == std::string::npos || at == std::string::npos) return;
  int ndb = 0;
  int library = 0;
  if (std::sscanf(text.c_str() + at, " node database %d library %d", &ndb, &library) == 2) {
    counts.ndb += ndb;
    counts.library += library;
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
    EXPECT_TRUE(ExtractPstAttachments(archive, destination, options.export_, selections_));
    return testsupport::ReadExportTree(destination);
  }

  // The node database over `bytes` (kept alive by the test).
  void UseNodeDatabase(const std::vector<uint8_t>& bytes) {
    std::string refusal;
    archive_.nodeDatabase = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
    ASSERT_TRUE(archive_.nodeDatabase) << refusal;
  }

  testsupport::ScratchRuntimeFolder scratch_;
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

// The node database reads a copy in which every message with attachments has its property
// block damaged; the library reads the sound file, and the export comes out the same.
TEST_P(ExportRoads, MessagesTheNodeDatabaseCannotReadGoThroughTheLibrary) {
  const std::string text = testsupport::ReadFileBytes(mailbox_);
  std::vector<uint8_t> damaged(text.begin(), text.end());
  {
    std::string refusal;
    auto sound = ndb::NdbFile::Open(ndb::MemorySource(damaged), refusal);
    ASSERT_TRUE(sound) << refusal;
    size_t spoiled = 0;
    for (const ndb::NodeEntry& node : sound->Nodes()) {
      if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage || node.subnodeBid == 0) continue;
      if (++spoiled % 2) continue;  // every other one; the rest read here
      const std::optional<ndb::BlockEntry> block = sound->FindBlock(node.dataBid & ~uint64_t{2});
      if (!block || (node.dataBid & 2)) continue;
      damaged[block->offset + 2] ^= 0xFF;  // the heap signature
    }
    ASSERT_GT(spoiled, 4u);
  }
  const Options options = OptionCases().front();
  const auto library = Export(options, "library");
  UseNodeDatabase(damaged);
  const auto ours = Export(options, "mixed");
  EXPECT_GT(counts.ndb, 0);
  EXPECT_GT(counts.library, 0);
  ASSERT_GT(library.size(), 3u);
  EXPECT_TRUE(ours == library) << ours.size() << " files beside " << library.size();
}

// Chosen messages are named by the library's positions: their walk stays with the library.
TEST_P(ExportRoads, ChosenMessagesAreReadThroughTheLibrary) {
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
  EXPECT_EQ(counts.ndb, 0);
  EXPECT_TRUE(chosen == library) << chosen.size() << " files beside " << library.size();
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, ExportRoads,
                         ::testing::Values(RoadsMailbox{"EnronPst", "enron.pst", false},
                                           RoadsMailbox{"Generated", nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
