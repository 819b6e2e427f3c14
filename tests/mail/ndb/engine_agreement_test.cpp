// The node database beside the engine's own reader, on the real mailbox and on a generated
// one: the same folders with the same message counts and names, the same message rows, and
// the same attachments with the same bytes; and the archive's table opened from it beside
// the engine's walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "mail/archive/pst_archive.h"
#include "mail/helpers/wide_text.h"
#include "mail/archive/ndb_message_road.h"
#include "mail/ndb/folder_tree.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

// One mailbox for the EngineAgreement suite. `name` becomes the test's suffix. `leastMessages` and
// `leastAttachments` are floors that the row test checks against what it actually compared, so a
// mailbox that yields nothing cannot pass without being checked.
struct Mailbox {
  const char* name;
  const char* file;  // null for a generated mailbox
  size_t leastMessages;     // the e-mail the message comparison at least meets
  size_t leastAttachments;
};

// The engine's library turns characters beyond the basic plane (surrogate pairs) into other
// characters; such names are read correctly here and left out of the comparison.
bool WithinBasicPlane(const std::string& utf8) {
  // A UTF-8 lead byte of the form 11110xxx starts a four-byte sequence, which encodes a code point
  // of U+10000 or above. Masking with 0xF8 and comparing to 0xF0 finds such a byte; for example,
  // 0xF0 & 0xF8 == 0xF0. An empty string has no such byte and counts as within the plane.
  return std::none_of(utf8.begin(), utf8.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xF8) == 0xF0; });
}

// gtest calls this to print the parameter in failure messages and test listings, so a case shows
// as its name rather than as the struct's raw bytes.
void PrintTo(const Mailbox& mailbox, std::ostream* out) { *out << mailbox.name; }

class EngineAgreement : public ::testing::TestWithParam<Mailbox> {};

TEST_P(EngineAgreement, FoldersCountsAndNamesMatchTheEngine) {
  testsupport::ScratchRuntimeFolder runtime;
  // Nested folders in several scripts.
  const pstwriter::GeneratorRecipe recipe{5, 9, 120, 1, 500, true, true};
  // The recipe shapes only the Generated case, whose `file` is null; fixture cases read the named
  // file.
  std::filesystem::path path =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, runtime.path());

  std::string refusal;
  // On failure `Open` yields nothing and explains why in `refusal`, which the assertion prints.
  auto file = ndb::NdbFile::Open(path, refusal);
  ASSERT_TRUE(file) << refusal;
  std::map<uint32_t, ndb::FolderSummary> ours;
  // Keyed by node id so that each engine folder can be found by its identifier; the list's own
  // order plays no part here.
  for (ndb::FolderSummary& folder : ndb::ListFolderTree(*file)) ours[folder.nid] = folder;

  PstArchive archive;
  // Forces the engine's own walk to build the folder table, so two separate readers are compared
  // rather than the node database against itself.
  archive.treeFromNodeDatabase = false;
  std::string error;
  ASSERT_TRUE(archive.Open(path, error, true)) << error;
  size_t compared = 0;
  for (int32_t index = 0; index < static_cast<int32_t>(archive.folders.size()); ++index) {
    const PstFolderInfo& folder = archive.folders[index];
    // Virtual folders have no node to find in `ours`.
    if (folder.isVirtual) continue;
    auto it = ours.find(folder.identifier);
    // Every real engine folder must appear in the node-database list; on failure the identifier is
    // printed in hex.
    ASSERT_NE(it, ours.end()) << std::hex << folder.identifier;
    EXPECT_EQ(it->second.messageCount, static_cast<uint32_t>(archive.GetFolderMessageCount(index)))
        << it->second.name;
    // Empty names and names beyond the basic plane skip only the name check; the count above is
    // still compared.
    if (!it->second.name.empty() && WithinBasicPlane(it->second.name)) {
      EXPECT_EQ(it->second.name, WideToUtf8(folder.name));
    }
    ++compared;
  }
  // At least four folders must be compared, so an almost empty read fails. `ours` may hold folders
  // the engine leaves out, but never fewer.
  EXPECT_GT(compared, 3u);
  EXPECT_GE(ours.size(), compared);
}

// What a walk hands over for one message: its row and its attachments.
struct WalkedMessage {
  brantic::PstMessageInfo row;
  // Attachments are kept in the order the walk's callback delivered them; `ExpectSameAttachment`
  // pairs them by position.
  std::vector<brantic::PwxAttachment> attachments;
};

// File names beyond the basic plane are skipped, but the remaining fields are always compared. The
// sizes are compared before the bytes so that a length mismatch shows both lengths.
void ExpectSameAttachment(const brantic::PwxAttachment& ours, const brantic::PwxAttachment& engine,
                          const std::string& where) {
  if (WithinBasicPlane(ours.fileName)) {
    EXPECT_EQ(ours.fileName, engine.fileName) << where;
  }
  EXPECT_EQ(ours.mimeType, engine.mimeType) << where;
  EXPECT_EQ(ours.contentId, engine.contentId) << where;
  EXPECT_EQ(ours.isInline, engine.isInline) << where;
  EXPECT_EQ(ours.isAttachedItem, engine.isAttachedItem) << where;
  EXPECT_EQ(ours.data.size(), engine.data.size()) << where;
  // `EXPECT_TRUE` on `==` keeps gtest from printing whole byte vectors when they differ.
  EXPECT_TRUE(ours.data == engine.data) << where;
}

TEST_P(EngineAgreement, MessageRowsAndAttachmentsMatchTheEngine) {
  testsupport::ScratchRuntimeFolder runtime;
  // Attachments of several blocks, nameless ones, inline parts and attached messages.
  const pstwriter::GeneratorRecipe recipe{11, 4, 90, 4, 12000, true, true};
  std::filesystem::path path =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, runtime.path());
  std::string refusal;
  auto file = ndb::NdbFile::Open(path, refusal);
  ASSERT_TRUE(file) << refusal;
  PstArchive archive;
  std::string error;
  archive.treeFromNodeDatabase = false;  // the library's road throughout
  ASSERT_TRUE(archive.Open(path, error, true)) << error;

  size_t messagesCompared = 0;
  size_t attachmentsCompared = 0;
  for (int32_t index = 0; index < static_cast<int32_t>(archive.folders.size()); ++index) {
    const PstFolderInfo& folder = archive.folders[index];
    if (folder.isVirtual) continue;
    // The engine's walk, every position opened.
    std::map<int32_t, WalkedMessage> engine;
    // The attachment callback carries no message, so each attachment is filed under the row seen
    // last. This depends on the walk handing over a message's attachments right after its row.
    int32_t current = -1;
    ASSERT_TRUE(archive.ForEachFolderMessage(
        index,
        [&](const brantic::PstMessageInfo& row) {
          current = row.messageIndex;
          engine[current].row = row;
          return brantic::PwxMsgAction::Process;
        },
        [&](const brantic::PwxAttachment& attachment) { engine[current].attachments.push_back(attachment); },
        error, PstArchive::ListedNonMail::kOpen))
        << error;
    // A second view of the same folder: the cached rows that the listing loads, keyed like the
    // walk by `messageIndex`.
    ASSERT_TRUE(archive.LoadAllFolderMessages(index, error)) << error;
    std::map<int32_t, brantic::PstMessageInfo> engineRows;
    for (int32_t cacheIndex : archive.GetFolderMessageIndices(index)) {
      const brantic::PstMessageInfo& row = archive.messages[static_cast<size_t>(cacheIndex)];
      engineRows[row.messageIndex] = row;
    }

    // Ours: the folder's message nodes in node-id order are its positions.
    int32_t position = -1;
    size_t mailSeen = 0;
    for (const ndb::NodeEntry& node : file->Nodes()) {
      // Only normal-message nodes whose parent is this folder count. `position` rises for each of
      // them, mail or not, so it lines up with the engine's `messageIndex`.
      if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage || node.parentNid != folder.identifier) continue;
      ++position;
      ndb::MessageObject message(*file, node);
      ndb::MessageRowFields fields = message.RowFields();
      // Non-mail items, with item type 0, still used up a position above, but they are not
      // compared.
      if (NdbMailItemType(fields) == 0) continue;
      ++mailSeen;
      // A failure label of the form folder index, slash, position; for example, "3/7".
      const std::string where = std::to_string(index) + "/" + std::to_string(position);
      auto walked = engine.find(position);
      auto listed = engineRows.find(position);
      ASSERT_NE(walked, engine.end()) << where;
      ASSERT_NE(listed, engineRows.end()) << where;
      // The listed row must carry the same node id as the node at this position.
      EXPECT_EQ(listed->second.identifier, node.nid) << where;
      EXPECT_EQ(listed->second.itemType, NdbMailItemType(fields)) << where;
      brantic::PstMessageInfo row;
      FillRowFromNdb(fields, row);
      if (WithinBasicPlane(row.subject)) {
        EXPECT_EQ(row.subject, listed->second.subject) << where;
      }
      EXPECT_EQ(row.senderName, listed->second.senderName) << where;
      EXPECT_EQ(row.senderAddress, listed->second.senderAddress) << where;
      EXPECT_EQ(row.displayTo, listed->second.displayTo) << where;
      EXPECT_EQ(row.size, listed->second.size) << where;
      EXPECT_EQ(row.deliveryTime, listed->second.deliveryTime) << where;
      EXPECT_EQ(row.hasAttachments, listed->second.hasAttachments) << where;
      EXPECT_EQ(row.flags, listed->second.flags) << where;
      // Of the walked row, only the delivery time is checked against the node database.
      EXPECT_EQ(row.deliveryTime, walked->second.row.deliveryTime) << where;

      // Constructed already holding an empty vector, so the callback can push into it at once.
      std::optional<std::vector<brantic::PwxAttachment>> ours(std::in_place);
      std::size_t handedOver = 0;
      // Each attachment reaches the callback and is moved into `ours`; `handedOver` is not checked
      // here.
      ASSERT_TRUE(HandOverNdbAttachments(message, true, UINT64_MAX,
                                         [&ours](brantic::PwxAttachment& record) { ours->push_back(std::move(record)); },
                                         handedOver))
          << where;
      const std::vector<brantic::PwxAttachment>& theirs = walked->second.attachments;
      // The counts must match before the pairwise loop, so index `i` is valid in both vectors.
      ASSERT_EQ(ours->size(), theirs.size()) << where;
      for (size_t i = 0; i < ours->size(); ++i) {
        ExpectSameAttachment((*ours)[i], theirs[i], where + " #" + std::to_string(i));
      }
      attachmentsCompared += ours->size();
      ++messagesCompared;
    }
    // `engine` holds one entry per distinct row the walk delivered. This requires that number to
    // equal the mail items counted from the node database for this folder.
    EXPECT_EQ(mailSeen, engine.size()) << folder.identifier;
  }
  // The floors from the parameter: across all folders, at least this many messages and attachments
  // must have been compared.
  EXPECT_GE(messagesCompared, GetParam().leastMessages);
  EXPECT_GE(attachmentsCompared, GetParam().leastAttachments);
}

// Each lambda result becomes the suffix of a test name, so the names must be unique and usable as
// gtest names.
INSTANTIATE_TEST_SUITE_P(Mailboxes, EngineAgreement,
                         ::testing::Values(Mailbox{"EnronPst", "enron.pst", 50, 20},
                                           Mailbox{"TestOst", "pstextractortest@outlook.com.ost", 8, 3},
                                           Mailbox{"TestPdfOst", "pstextractortestpdf@outlook.com.ost", 2, 1},
                                           Mailbox{"Generated", nullptr, 50, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// The archive's folder table opened from the node database beside the one the engine's own
// walk builds: the same folders, order, paths, identifiers and counts.
struct TableCase {
  const char* name;
  const char* file;     // null for the generated mailbox
  // Checked against whether the default open ended up holding a node database.
  bool fromNodeDatabase;  // false where the reader refuses the file
};

void PrintTo(const TableCase& table, std::ostream* out) { *out << table.name; }

class ArchiveRoads : public ::testing::TestWithParam<TableCase> {};

TEST_P(ArchiveRoads, NodeDatabaseTableEqualsTheEngineWalk) {
  testsupport::ScratchRuntimeFolder runtime;
  const pstwriter::GeneratorRecipe recipe{5, 9, 120, 1, 500, true, true};
  const std::filesystem::path path =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, runtime.path());
  // A missing fixture skips this suite instead of failing at `Open`.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fixture missing: " << path;

  // `fast` keeps the default table-building road; `engine` forces the walk.
  PstArchive fast;
  PstArchive engine;
  engine.treeFromNodeDatabase = false;
  std::string error;
  ASSERT_TRUE(fast.Open(path, error, true)) << error;
  ASSERT_TRUE(engine.Open(path, error, true)) << error;
  // Whether the fast open used the node database must match the case's expectation.
  EXPECT_EQ(fast.nodeDatabase != nullptr, GetParam().fromNodeDatabase);
  // The tables are compared entry by entry at the same index, so folder order is part of the
  // check.
  ASSERT_EQ(fast.folders.size(), engine.folders.size());
  for (std::size_t i = 0; i < engine.folders.size(); ++i) {
    const PstFolderInfo& ours = fast.folders[i];
    const PstFolderInfo& theirs = engine.folders[i];
    SCOPED_TRACE(WideToUtf8(theirs.path));
    EXPECT_EQ(ours.index, theirs.index);
    EXPECT_EQ(ours.parentIndex, theirs.parentIndex);
    EXPECT_EQ(ours.ordinal, theirs.ordinal);
    EXPECT_EQ(ours.identifier, theirs.identifier);
    // Name and path are skipped together when the name is beyond the basic plane, since the path
    // is built from the names.
    if (WithinBasicPlane(WideToUtf8(ours.name))) {
      EXPECT_EQ(ours.name, theirs.name);
      EXPECT_EQ(ours.path, theirs.path);
    }
    // `at` throws if the identifier is missing; when present, it must map back to this folder's
    // own index.
    EXPECT_EQ(fast.folderByIdentifier.at(ours.identifier), ours.index);
    const auto index = static_cast<int32_t>(i);
    EXPECT_EQ(fast.GetFolderMessageCount(index), engine.GetFolderMessageCount(index));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mailboxes, ArchiveRoads,
    ::testing::Values(TableCase{"EnronPst", "enron.pst", true},
                      TableCase{"TestOst", "pstextractortest@outlook.com.ost", true},
                      TableCase{"TestPdfOst", "pstextractortestpdf@outlook.com.ost", true},
                      TableCase{"Generated", nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Names beyond the basic plane, and unnamed folders, as the fast open shows them.
TEST(ArchiveRoadsNames, FastOpenKeepsNamesBeyondTheBasicPlane) {
  testsupport::ScratchRuntimeFolder runtime;
  pstwriter::MailFolder top;
  // A folder name holding two four-byte UTF-8 characters, both beyond the basic plane; the wide
  // literal below expects the same code points.
  top.folders.push_back({"Notes \xF0\x9F\x93\x9D \xF0\x90\x90\x80", {}, {}});
  // A folder with an empty name, for the unnamed-folder check at the end.
  top.folders.push_back({"", {}, {}});
  top.folders[0].messages.push_back(pstwriter::MailMessage{});
  top.folders[0].messages.back().subject = "one";
  const std::filesystem::path path = runtime.path() / "names.pst";
  pstwriter::WriteMailboxFile(path, top, pstwriter::StoreKeyFromSeed(9));

  PstArchive archive;
  std::string error;
  ASSERT_TRUE(archive.Open(path, error, true)) << error;
  // The fast open must have used the node database, because this test asks for names beyond the
  // basic plane to be kept intact.
  ASSERT_NE(archive.nodeDatabase, nullptr);
  std::map<std::wstring, const PstFolderInfo*> byName;
  // Folders are indexed by their shown name; a duplicate name would overwrite the earlier entry.
  for (const PstFolderInfo& folder : archive.folders) byName[folder.name] = &folder;
  const auto notes = byName.find(L"Notes \U0001F4DD \U00010400");
  ASSERT_NE(notes, byName.end());
  EXPECT_EQ(notes->second->messageCount, 1);
  const PstFolderInfo& parent = archive.folders.at(notes->second->parentIndex);
  // A folder's path is its parent's path, then a backslash, then its own name.
  EXPECT_EQ(notes->second->path, parent.path + L"\\" + notes->second->name);
  // The first folder in the table is shown under the name "(folder)".
  EXPECT_EQ(archive.folders[0].name, L"(folder)");
  const auto unnamed = std::find_if(archive.folders.begin(), archive.folders.end(),
                                    [](const PstFolderInfo& folder) {
                                      // The empty-named folder must appear under the name
                                      // `MakeUnnamedFolderName` builds from its identifier.
                                      return folder.name == MakeUnnamedFolderName(folder.identifier);
                                    });
  EXPECT_NE(unnamed, archive.folders.end());
}

}  // namespace
