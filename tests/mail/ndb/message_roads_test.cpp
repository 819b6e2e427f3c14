// The window's and the outputs' reads over the node database beside the library's own road,
// on the real mailboxes (PST and offline stores with 4 KiB pages) and a generated one: the
// same pages of rows, preview pages and full messages, with the library's file never opened
// on the node database's side; and a row whose position went stale still finds its message
// by its identifier on both roads.
#include <gtest/gtest.h>

#include "mail/archive/damage_flags.h"
#include "mail/archive/position_slices.h"
#include "mail/archive/pst_archive.h"
#include <algorithm>
#include <map>
#include <optional>

#include "mail/helpers/file_helpers.h"
#include "mail/ndb/folder_messages.h"
#include "mail/helpers/wide_text.h"
#include "mail/message/pst_message.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

using brantic::PstMessage;
using brantic::PstMessageInfo;

using testsupport::MailboxCase;

// Checks that one message row reads the same on both roads, field by field, with ours from the
// node database side and theirs from the library side. It also covers the attachment count, which
// the caller fills only when countAttachments is set on both archives.
void ExpectSameRow(const PstMessageInfo& ours, const PstMessageInfo& theirs) {
  EXPECT_EQ(ours.messageIndex, theirs.messageIndex);
  EXPECT_EQ(ours.identifier, theirs.identifier);
  // The library names no parent for a folder's own messages; the node database does.
  EXPECT_TRUE(theirs.parentIdentifier == 0 || ours.parentIdentifier == theirs.parentIdentifier);
  EXPECT_EQ(ours.itemType, theirs.itemType);
  EXPECT_EQ(ours.subject, theirs.subject);
  EXPECT_EQ(ours.senderName, theirs.senderName);
  EXPECT_EQ(ours.senderAddress, theirs.senderAddress);
  EXPECT_EQ(ours.displayTo, theirs.displayTo);
  EXPECT_EQ(ours.size, theirs.size);
  EXPECT_EQ(ours.deliveryTime, theirs.deliveryTime);
  EXPECT_EQ(ours.hasAttachments, theirs.hasAttachments);
  EXPECT_EQ(ours.attachmentCount, theirs.attachmentCount);
  EXPECT_EQ(ours.flags, theirs.flags);
}

// Checks that two full messages hold the same headers, times, flags, bodies, recipients in order,
// attachments in order and recovery flags.
void ExpectSameMessage(const PstMessage& ours, const PstMessage& theirs) {
  EXPECT_EQ(ours.transportHeaders, theirs.transportHeaders);
  EXPECT_EQ(ours.subject, theirs.subject);
  EXPECT_EQ(ours.messageClass, theirs.messageClass);
  EXPECT_EQ(ours.senderName, theirs.senderName);
  EXPECT_EQ(ours.senderEmailAddress, theirs.senderEmailAddress);
  EXPECT_EQ(ours.senderSmtpAddress, theirs.senderSmtpAddress);
  EXPECT_EQ(ours.sentRepresentingName, theirs.sentRepresentingName);
  EXPECT_EQ(ours.displayTo, theirs.displayTo);
  EXPECT_EQ(ours.displayCc, theirs.displayCc);
  EXPECT_EQ(ours.internetMessageId, theirs.internetMessageId);
  EXPECT_EQ(ours.conversationTopic, theirs.conversationTopic);
  EXPECT_EQ(ours.submitTime, theirs.submitTime);
  EXPECT_EQ(ours.deliveryTime, theirs.deliveryTime);
  EXPECT_EQ(ours.creationTime, theirs.creationTime);
  EXPECT_EQ(ours.messageFlags, theirs.messageFlags);
  EXPECT_EQ(ours.hasMessageFlags, theirs.hasMessageFlags);
  // The bodies are compared with EXPECT_TRUE and only their sizes are streamed, so a mismatch in a
  // long HTML or text body prints two numbers rather than both bodies.
  EXPECT_TRUE(ours.htmlBody == theirs.htmlBody) << ours.htmlBody.size() << " " << theirs.htmlBody.size();
  EXPECT_TRUE(ours.textBody == theirs.textBody) << ours.textBody.size() << " " << theirs.textBody.size();
  // ASSERT before the loop: if the counts differ, the function returns here, so the loop below can
  // index both vectors with the same i without going out of range.
  ASSERT_EQ(ours.recipients.size(), theirs.recipients.size());
  for (size_t i = 0; i < ours.recipients.size(); ++i) {
    EXPECT_EQ(ours.recipients[i].name, theirs.recipients[i].name) << i;
    EXPECT_EQ(ours.recipients[i].addressType, theirs.recipients[i].addressType) << i;
    EXPECT_EQ(ours.recipients[i].emailAddress, theirs.recipients[i].emailAddress) << i;
    EXPECT_EQ(ours.recipients[i].smtpAddress, theirs.recipients[i].smtpAddress) << i;
    EXPECT_EQ(ours.recipients[i].recipientType, theirs.recipients[i].recipientType) << i;
  }
  // The same guard applies to attachments. Attachment data is compared by equality only, so a
  // failure reports the index and not the bytes.
  ASSERT_EQ(ours.attachments.size(), theirs.attachments.size());
  for (size_t i = 0; i < ours.attachments.size(); ++i) {
    EXPECT_EQ(ours.attachments[i].fileName, theirs.attachments[i].fileName) << i;
    EXPECT_EQ(ours.attachments[i].mimeType, theirs.attachments[i].mimeType) << i;
    EXPECT_TRUE(ours.attachments[i].data == theirs.attachments[i].data) << i;
  }
  EXPECT_EQ(ours.recoveryFlags, theirs.recoveryFlags);
}

// Writes one row's preview page through the archive, reads its bytes back and deletes the folder
// the archive wrote it into. A failed write returns "failed: " plus the error, so the caller's
// comparison shows that message instead of stopping the test.
std::string PreviewPage(PstArchive& archive, const PstMessageInfo& row) {
  std::filesystem::path page;
  std::filesystem::path folder;
  std::string error;
  if (!archive.WriteMessagePreview(row, page, folder, error)) return "failed: " + error;
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(page, bytes));
  // Removing the whole preview folder after each read keeps the pages of successive rows from
  // piling up in the scratch area.
  std::filesystem::remove_all(folder);
  return bytes;
}

// Opens the mailbox on both roads and compares the folders, and every e-mail's row, preview
// page and full message; the node database's side never opens the library's file.
void ExpectSameReadsOnBothRoads(const std::filesystem::path& path, bool exportEmbeddedMessages = false) {
  PstArchive fast;
  PstArchive engine;
  // Only engine is switched to the library's tree. fast keeps its default, and the ASSERT_NE below
  // requires that fast ends up with a node database.
  engine.treeFromNodeDatabase = false;
  // Both archives count attachments, so hasAttachments and attachmentCount in the rows are real
  // values on both sides and ExpectSameRow compares them meaningfully.
  fast.countAttachments = engine.countAttachments = true;
  fast.exportEmbeddedMessages = engine.exportEmbeddedMessages = exportEmbeddedMessages;
  std::string error;
  ASSERT_TRUE(fast.Open(path, error, true)) << error;
  ASSERT_TRUE(engine.Open(path, error, true)) << error;
  ASSERT_NE(fast.nodeDatabase, nullptr);
  // The folder indices are shared from here on, so both roads must list the same number of
  // folders. Their paths are compared one by one in the loop.
  ASSERT_EQ(fast.folders.size(), engine.folders.size());

  size_t compared = 0;
  for (int32_t folder = 0; folder < static_cast<int32_t>(engine.folders.size()); ++folder) {
    EXPECT_EQ(fast.folders[folder].path, engine.folders[folder].path);
    ASSERT_TRUE(fast.LoadAllFolderMessages(folder, error)) << error;
    ASSERT_TRUE(engine.LoadAllFolderMessages(folder, error)) << error;
    // GetFolderMessageIndices returns positions into each archive's own messages vector, so
    // ours[i] and theirs[i] are paired by order within the folder, not by value.
    const std::vector<int32_t> ours = fast.GetFolderMessageIndices(folder);
    const std::vector<int32_t> theirs = engine.GetFolderMessageIndices(folder);
    ASSERT_EQ(ours.size(), theirs.size()) << folder;
    for (size_t i = 0; i < ours.size(); ++i) {
      const PstMessageInfo& ourRow = fast.messages[static_cast<size_t>(ours[i])];
      const PstMessageInfo& theirRow = engine.messages[static_cast<size_t>(theirs[i])];
      // The trace names the folder index and the library's message position, so any failure below
      // can be found in the mailbox.
      SCOPED_TRACE(std::to_string(folder) + "/" + std::to_string(theirRow.messageIndex));
      ExpectSameRow(ourRow, theirRow);
      EXPECT_EQ(PreviewPage(fast, ourRow), PreviewPage(engine, theirRow));
      PstMessage ourMessage;
      PstMessage theirMessage;
      ASSERT_TRUE(fast.LoadMessageForRow(ourRow, ourMessage, error)) << error;
      ASSERT_TRUE(engine.LoadMessageForRow(theirRow, theirMessage, error)) << error;
      ExpectSameMessage(ourMessage, theirMessage);
      ++compared;
    }
  }
  // The comparison must actually have run at least once; a mailbox with no messages on either side
  // would otherwise pass with nothing checked.
  EXPECT_GT(compared, 0u);
  // Everything above was read without the library.
  EXPECT_EQ(fast.file, nullptr);
}

// Each instance runs against one MailboxCase from the instantiation at the end of the file; a null
// file selects the generated mailbox.
class MessageRoads : public ::testing::TestWithParam<MailboxCase> {};

TEST_P(MessageRoads, NodeDatabaseReadsEqualTheLibrarysRoad) {
  testsupport::ScratchRuntimeFolder runtime;
  // Nested folders, several attachments, attached messages.
  const pstwriter::GeneratorRecipe recipe{7, 4, 60, 3, 3000, true, true};
  // MailboxUnderTest receives both the fixture's file name and the recipe, together with the
  // runtime's scratch path.
  ExpectSameReadsOnBothRoads(
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, runtime.path()));
}

// Folder names in the store's code page; message strings and an attached message stored as
// 8-bit text in the message's code page. (The library reads an attachment's own strings in
// the store's code page, so names beyond ASCII are compared in cp1252 messages only.)
TEST(MessageRoadsCodePages, EightBitTextEqualsTheLibrarysRoad) {
  testsupport::ScratchRuntimeFolder runtime;
  // Builds a small mail whose subject and sender name are given, with a fixed sender and one "To"
  // recipient, a plain body made from the subject and sender, the given code page, and a single
  // two-byte attachment with the given name.
  const auto message = [](std::string subject, std::string sender, uint32_t codePage, std::string attachmentName) {
    pstwriter::MailMessage mail;
    mail.subject = std::move(subject);
    mail.senderName = std::move(sender);
    mail.senderEmail = "sender@example.com";
    mail.recipients.push_back({"Reader", "reader@example.com", pstwriter::kRecipientTo});
    mail.bodyPlain = mail.subject + "\r\n" + mail.senderName;
    mail.deliveryTime = 0x01D5000000000000;
    mail.codePage = codePage;
    pstwriter::MailAttachment file;
    file.fileName = std::move(attachmentName);
    file.data = {'a', 'b'};
    mail.attachments.push_back(std::move(file));
    return mail;
  };
  const std::string folderName = "Caf\xC3\xA9 \xE2\x80\x93 Fran\xC3\xA7" "ais";  // "Café – Français"
  const std::string cyrillic = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE2\x84\x96 5";  // "Отчёт № 5"
  pstwriter::MailFolder top;
  // The fourth field gives this folder 1252, while the messages below carry their own code pages:
  // 1251 for the first and 1252 for the outer message and the one attached to it.
  pstwriter::MailFolder folder{folderName, {}, {}, 1252};
  folder.messages.push_back(message(cyrillic, "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", 1251, "report.txt"));
  pstwriter::MailMessage outer =
      message("R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC", "Ren\xC3\xA9" "e", 1252, "r\xC3\xA9sum\xC3\xA9.txt");
  pstwriter::MailAttachment attached;
  // The attached message carries its own subject, sender and attachment name in code page 1252, so
  // its strings also go through 8-bit conversion when it is exported.
  attached.embedded.push_back(message("\xC3\x9C" "ber", "J\xC3\xBCrgen", 1252, "\xC3\xBC" "ber.txt"));
  outer.attachments.push_back(std::move(attached));
  folder.messages.push_back(std::move(outer));
  top.folders.push_back(std::move(folder));
  const std::filesystem::path path = runtime.path() / "eight-bit.pst";
  pstwriter::WriteMailboxFile(path, top, pstwriter::StoreKeyFromSeed(4));
  // The full comparison of both roads runs first. The checks below then confirm on the node
  // database side alone that the 8-bit strings arrive as the intended UTF-8.
  ExpectSameReadsOnBothRoads(path);

  PstArchive fast;
  std::string error;
  ASSERT_TRUE(fast.Open(path, error, true)) << error;
  ASSERT_NE(fast.nodeDatabase, nullptr);
  // The folder is found by converting each wide folder name to UTF-8 and matching the literal. If
  // the name were decoded in the wrong code page, nothing would match and the ASSERT below would
  // stop the test.
  const auto named = std::find_if(fast.folders.begin(), fast.folders.end(), [&](const PstFolderInfo& info) {
    return WideToUtf8(info.name) == folderName;
  });
  ASSERT_NE(named, fast.folders.end());
  ASSERT_TRUE(fast.LoadAllFolderMessages(named->index, error)) << error;
  std::vector<std::string> subjects;
  for (int32_t index : fast.GetFolderMessageIndices(named->index)) subjects.push_back(fast.messages[index].subject);
  // The Cyrillic subject, stored in code page 1251, must appear among the folder's row subjects
  // exactly as the UTF-8 literal.
  EXPECT_NE(std::find(subjects.begin(), subjects.end(), cyrillic), subjects.end());
}

// What one export walk hands over, by message position.
using WalkedAttachments = std::map<int32_t, std::vector<brantic::PwxAttachment>>;

// Runs one export walk over a folder and collects what it hands over. Each row callback records
// that row's messageIndex as current, and each attachment callback appends to current's list. This
// relies on a row being delivered before its attachments.
WalkedAttachments WalkFolder(PstArchive& archive, int32_t folder) {
  WalkedAttachments walked;
  int32_t current = -1;
  std::string error;
  EXPECT_TRUE(archive.ForEachFolderMessage(
      folder,
      [&](const PstMessageInfo& row) {
        current = row.messageIndex;
        // Touching the map entry creates an empty list for a message with no attachments, so the
        // map's size counts every message the walk visited, not only those with attachments.
        walked[current];
        return brantic::PwxMsgAction::Process;
      },
      [&](brantic::PwxAttachment& attachment) { walked[current].push_back(std::move(attachment)); }, error))
      << error;
  return walked;
}

// Attached messages exported as ".eml" attachments, by the export's walk and in full
// messages, equal the library's to the byte; the node database's side never opens the
// library's file.
TEST_P(MessageRoads, AttachedMessagesExportAsTheLibrarysEml) {
  testsupport::ScratchRuntimeFolder runtime;
  // Attached messages, some holding attached messages of their own.
  const pstwriter::GeneratorRecipe recipe{7, 4, 60, 3, 3000, true, true};
  const std::filesystem::path path =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, runtime.path());
  PstArchive fast;
  PstArchive engine;
  engine.treeFromNodeDatabase = false;
  fast.exportEmbeddedMessages = engine.exportEmbeddedMessages = true;
  std::string error;
  ASSERT_TRUE(fast.Open(path, error, true)) << error;
  ASSERT_TRUE(engine.Open(path, error, true)) << error;
  ASSERT_NE(fast.nodeDatabase, nullptr);
  size_t emlCompared = 0;
  for (int32_t folder = 0; folder < static_cast<int32_t>(engine.folders.size()); ++folder) {
    const WalkedAttachments ours = WalkFolder(fast, folder);
    const WalkedAttachments theirs = WalkFolder(engine, folder);
    // Equal map sizes mean both walks visited the same number of messages. The loop then matches
    // them by position rather than by order.
    ASSERT_EQ(ours.size(), theirs.size()) << folder;
    for (const auto& [position, attachments] : theirs) {
      SCOPED_TRACE(std::to_string(folder) + "/" + std::to_string(position));
      ASSERT_EQ(ours.count(position), 1u);
      const std::vector<brantic::PwxAttachment>& mine = ours.at(position);
      ASSERT_EQ(mine.size(), attachments.size());
      bool withEml = false;
      for (size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i].fileName, attachments[i].fileName) << i;
        EXPECT_EQ(mine[i].mimeType, attachments[i].mimeType) << i;
        EXPECT_EQ(mine[i].isAttachedItem, attachments[i].isAttachedItem) << i;
        EXPECT_TRUE(mine[i].data == attachments[i].data) << i;
        // A message/rfc822 attachment is an attached message exported as ".eml". Only messages
        // holding one go on to the full-message comparison below.
        withEml = withEml || attachments[i].mimeType == "message/rfc822";
      }
      // Messages without an exported attached message were already covered by the byte comparison
      // above and are skipped.
      if (!withEml) continue;
      ++emlCompared;
      // The row starts with just the folder and position. If the loop below finds the cached row
      // from fast with that messageIndex, it replaces this with the full row, and the same row is
      // then handed to both archives.
      PstMessageInfo row;
      row.folderIndex = folder;
      row.messageIndex = position;
      ASSERT_TRUE(fast.LoadAllFolderMessages(folder, error)) << error;
      for (int32_t index : fast.GetFolderMessageIndices(folder)) {
        if (fast.messages[static_cast<size_t>(index)].messageIndex == position) row = fast.messages[index];
      }
      PstMessage ourMessage;
      PstMessage theirMessage;
      ASSERT_TRUE(fast.LoadMessageForRow(row, ourMessage, error)) << error;
      ASSERT_TRUE(engine.LoadMessageForRow(row, theirMessage, error)) << error;
      ExpectSameMessage(ourMessage, theirMessage);
    }
  }
  // The fixture mailboxes are not required to contain an attached message, so only the generated
  // case (null file) must have compared at least one ".eml".
  if (GetParam().file == nullptr) {
    EXPECT_GT(emlCompared, 0u);
  }
  EXPECT_EQ(fast.file, nullptr);
}

// Attached messages nested beyond the depth the export enters: the deepest are passed over
// and marked as incomplete attachments on both roads alike.
TEST(MessageRoadsNesting, DeepAttachedMessagesEqualTheLibrarysRoad) {
  testsupport::ScratchRuntimeFolder runtime;
  pstwriter::MailMessage message;
  message.subject = "level 7";
  message.bodyPlain = "innermost";
  // Wraps the innermost message level by level, from 6 down to 0. Each new outer message holds the
  // previous one as its single attachment, so level 0 is outermost and the chain has eight
  // messages in all.
  for (int level = 6; level >= 0; --level) {
    pstwriter::MailMessage outer;
    outer.subject = "level " + std::to_string(level);
    outer.bodyHtml = "<p>" + outer.subject + "</p>";
    // Adding the level makes each wrapper's delivery time differ by one.
    outer.deliveryTime = 0x01D5000000000000 + static_cast<uint64_t>(level);
    pstwriter::MailAttachment attached;
    attached.embedded.push_back(std::move(message));
    outer.attachments.push_back(std::move(attached));
    message = std::move(outer);
  }
  pstwriter::MailFolder top;
  // The folder holds only the outermost message. The other seven exist only as attachments inside
  // it.
  top.folders.push_back({"Nested", {message}, {}});
  const std::filesystem::path path = runtime.path() / "nested.pst";
  pstwriter::WriteMailboxFile(path, top, pstwriter::StoreKeyFromSeed(5));
  ExpectSameReadsOnBothRoads(path, true);

  PstArchive fast;
  fast.exportEmbeddedMessages = true;
  std::string error;
  ASSERT_TRUE(fast.Open(path, error, true)) << error;
  for (int32_t folder = 0; folder < static_cast<int32_t>(fast.folders.size()); ++folder) {
    ASSERT_TRUE(fast.LoadAllFolderMessages(folder, error)) << error;
  }
  // Attached messages do not become rows of their own, so across all folders exactly one row is
  // cached.
  ASSERT_EQ(fast.messages.size(), 1u);
  PstMessage loaded;
  ASSERT_TRUE(fast.LoadMessageForRow(fast.messages[0], loaded, error)) << error;
  ASSERT_EQ(loaded.attachments.size(), 1u);
  EXPECT_EQ(loaded.attachments[0].mimeType, "message/rfc822");
  // The exported ".eml" must still contain level 3 but must not contain level 5. This places where
  // the export stops entering nested messages between those two levels.
  EXPECT_NE(loaded.attachments[0].data.find("level 3"), std::string::npos);
  EXPECT_EQ(loaded.attachments[0].data.find("level 5"), std::string::npos);
  // Passing over the deeper levels must show up as an incomplete attachment in the message's
  // recovery flags.
  EXPECT_NE(loaded.recoveryFlags & brantic::kDamageAttachmentIncomplete, 0u);
}

TEST_P(MessageRoads, StalePositionFindsTheMessageByItsIdentifier) {
  testsupport::ScratchRuntimeFolder runtime;
  // A smaller mailbox is enough here, since only two rows are needed.
  const pstwriter::GeneratorRecipe recipe{7, 2, 20, 1, 500, false, false};
  const std::filesystem::path path =
      testsupport::MailboxUnderTest(TAMBLET_FIXTURE_DIR, GetParam().file, recipe, runtime.path());
  // The same check runs once on the node database's road and once on the library's road, within a
  // separate trace for each.
  for (const bool fromNodeDatabase : {true, false}) {
    SCOPED_TRACE(fromNodeDatabase ? "node database" : "library");
    PstArchive archive;
    archive.treeFromNodeDatabase = fromNodeDatabase;
    std::string error;
    ASSERT_TRUE(archive.Open(path, error, true)) << error;
    std::vector<PstMessageInfo> rows;
    for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
      ASSERT_TRUE(archive.LoadAllFolderMessages(folder, error)) << error;
    }
    // At least two rows are required, so back() and front() are different messages.
    ASSERT_GE(archive.messages.size(), 2u);
    PstMessageInfo stale = archive.messages.back();
    const PstMessageInfo& other = archive.messages.front();
    PstMessage expected;
    // The message is loaded first with its true position, to serve as the expected result.
    ASSERT_TRUE(archive.LoadMessageForRow(stale, expected, error)) << error;
    // Gives the last row a wrong position: the first row's position if both share a folder,
    // otherwise 0. The load must then ignore the position and find the message by its identifier.
    // For example, with both rows in one folder at positions 19 and 0, the stale row claims
    // position 0.
    stale.messageIndex = stale.folderIndex == other.folderIndex ? other.messageIndex : 0;
    PstMessage found;
    ASSERT_TRUE(archive.LoadMessageForRow(stale, found, error)) << error;
    EXPECT_EQ(found.subject, expected.subject);
    EXPECT_EQ(found.internetMessageId, expected.internetMessageId);
    EXPECT_TRUE(found.textBody == expected.textBody);
  }
}

// The rows a folder's cache holds once it is read to its end.
std::vector<PstMessageInfo> CachedRows(const PstArchive& archive, int32_t folder) {
  // Copies the cached rows in the order GetFolderMessageIndices gives them, so two archives'
  // results can be compared position by position.
  std::vector<PstMessageInfo> rows;
  for (int32_t index : archive.GetFolderMessageIndices(folder)) rows.push_back(archive.messages[static_cast<size_t>(index)]);
  return rows;
}

// A large folder read whole over the node database in one request, in slices side by side,
// caches the rows the library's road caches page by page, in order, a message in a later slice
// with a damaged block trailer included.
TEST(MessageRoadsWholeFolder, SlicesSideBySideCacheTheLibrarysRows) {
  testsupport::ScratchRuntimeFolder runtime;
  const std::filesystem::path path = runtime.path() / "large-folder.pst";
  // The message count is twice kMinPositionsPerThread plus 300. The folder is then found below by
  // this exact count.
  const int32_t messageCount = 2 * kMinPositionsPerThread + 300;
  pstwriter::WriteGeneratedMailbox(path, {11, 1, static_cast<uint64_t>(messageCount), 0, 0, false, false});
  int32_t folder = -1;
  {
    PstArchive probe;
    std::string error;
    ASSERT_TRUE(probe.Open(path, error, true)) << error;
    ASSERT_NE(probe.nodeDatabase, nullptr);
    for (int32_t index = 0; index < static_cast<int32_t>(probe.folders.size()); ++index) {
      if (probe.GetFolderMessageCount(index) == messageCount) folder = index;
    }
    ASSERT_GE(folder, 0);
    const auto nodes = probe.nodeDatabase->MessagesByFolder().MessagesOf(probe.folders[folder].identifier);
    // Takes the node three quarters of the way through the folder's messages, for example index 75
    // of 100, so the damaged message lies late in the folder.
    const std::optional<ndb::BlockEntry> damaged = probe.nodeDatabase->FindBlock(nodes[nodes.size() * 3 / 4]->dataBid);
    ASSERT_TRUE(damaged.has_value());
    // The block id in its trailer: the block's check value still proves its data.
    const uint64_t footprint = (damaged->size + 16 + 63) / 64 * 64;
    pstwriter::OverwriteMailbox(path, damaged->offset + footprint - 8, 8);
  }
  PstArchive whole;
  std::string error;
  ASSERT_TRUE(whole.Open(path, error, true)) << error;
  // A cancelled read ends at once and leaves the folder to be read later.
  whole.cancelRequested = true;
  // The cancelled load still returns true, but the folder is not marked fully loaded.
  EXPECT_TRUE(whole.LoadAllFolderMessages(folder, error)) << error;
  EXPECT_FALSE(whole.IsFolderFullyLoaded(folder));
  whole.cancelRequested = false;
  // After the cancel is cleared, the same call reads the folder to its end. Its return value is
  // not checked, but the full-load state is checked right after.
  whole.LoadAllFolderMessages(folder, error);
  EXPECT_TRUE(whole.IsFolderFullyLoaded(folder));
  PstArchive paged;
  paged.treeFromNodeDatabase = false;
  ASSERT_TRUE(paged.Open(path, error, true)) << error;
  // Each page starts at the count already cached, takes 100 rows and appends them with the next
  // position. The loop ends when the folder is fully loaded, when a page fails, or when next stops
  // advancing, so it cannot spin forever.
  for (int32_t start = 0; !paged.IsFolderFullyLoaded(folder); start = paged.GetLoadedMessageCount(folder)) {
    std::vector<PstMessageInfo> page;
    int32_t next = start;
    if (!paged.LoadMessagePage(folder, start, 100, next, page, error, true)) break;
    paged.AppendMessagePage(folder, std::move(page), next);
    if (next <= start) break;
  }
  const std::vector<PstMessageInfo> wholeRows = CachedRows(whole, folder);
  const std::vector<PstMessageInfo> pagedRows = CachedRows(paged, folder);
  // The whole read must cache every generated message, including the one whose block trailer was
  // damaged.
  EXPECT_EQ(wholeRows.size(), static_cast<size_t>(messageCount));
  ASSERT_EQ(wholeRows.size(), pagedRows.size());
  for (size_t i = 0; i < wholeRows.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameRow(wholeRows[i], pagedRows[i]);
    if (i > 0) {
      // Strictly increasing positions show that the slices were put back together in folder order,
      // with no repeats.
      EXPECT_LT(wholeRows[i - 1].messageIndex, wholeRows[i].messageIndex);
    }
  }
}

// Runs each MessageRoads test on the two offline stores, the PST fixture and the generated
// mailbox. Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Mailboxes, MessageRoads,
    ::testing::Values(MailboxCase{"EnronPst", "enron.pst"},
                      MailboxCase{"TestOst", "pstextractortest@outlook.com.ost"},
                      MailboxCase{"TestPdfOst", "pstextractortestpdf@outlook.com.ost"},
                      MailboxCase{"Generated", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
