// Messages, attachment tables, attachment data and attached messages read from a mailbox the
// PST writer made, and the same mailbox damaged.
#include "mail/ndb/message_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "mail/ndb/property_types.h"
#include "mail/ndb/table_context.h"
#include "tests/mail/ndb/pattern_bytes.h"
#include "tests/mail/ndb/written_mailbox.h"
#include "mail/ndb/folder_tree.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

using ndb::Bytes;

using ndbtest::PatternBytes;

// Builds a data attachment whose bytes come from PatternBytes(size, salt), so a test can rebuild
// the expected contents from the same two arguments, as the attached message's check does with
// (5000, 5).
pstwriter::MailAttachment Attachment(std::string name, size_t size, uint8_t salt) {
  pstwriter::MailAttachment attachment;
  attachment.fileName = std::move(name);
  attachment.mimeType = "application/octet-stream";
  attachment.data = PatternBytes(size, salt);
  return attachment;
}

// Used as the rich message's delivery time; its submit time sits earlier, and
// ReadsRowFieldsAndClasses expects kDelivered back, so a stored delivery time wins over the submit
// time.
constexpr uint64_t kDelivered = 132223104000000000ull;
// ReadsRowFieldsAndClasses expects the message size to exceed this, and the attachment loop
// expects its data to come back as more than one block.
constexpr size_t kLarge = 70000;  // a data tree of several blocks
// Each of these attachments holds 3 bytes, so the table's rows, not their data, are what grow past
// one block.
constexpr int kManyAttachments = 700;

// One message with every kind of attachment the export meets, and one attached message
// carrying an attachment of its own.
pstwriter::MailMessage RichMessage() {
  // The attachments are ordered on purpose: four data attachments first and the attached message
  // last, because ReadsAttachmentsTheirDataAndAttachedMessages checks all but the last as data and
  // treats the last as the message.
  pstwriter::MailMessage message;
  message.subject = "Quarterly 報告 \xF0\x9F\x93\x8A";
  message.senderName = "Ана Петрова";
  message.senderEmail = "ana@example.com";
  message.recipients.push_back({"Bob", "bob@example.org", pstwriter::kRecipientTo});
  message.deliveryTime = kDelivered;
  message.submitTime = kDelivered - 600000000;
  message.bodyHtml = "<p>see <img src=\"cid:logo@x\"></p>";
  message.attachments.push_back(Attachment("Отчёт 2024.pdf", 300, 1));
  // With an empty name the reader must give back an empty long file name too, since the loop
  // compares it with fileName as written.
  message.attachments.push_back(Attachment("", 1200, 2));  // nameless
  // Its content id matches the cid the HTML body refers to, so this part stands for an inline
  // image.
  pstwriter::MailAttachment inlinePart = Attachment("logo.png", 900, 3);
  inlinePart.contentId = "logo@x";
  inlinePart.mimeType = "image/png";
  message.attachments.push_back(inlinePart);
  message.attachments.push_back(Attachment("archive.zip", kLarge, 4));
  pstwriter::MailMessage inner;
  inner.subject = "Forwarded";
  inner.submitTime = kDelivered - 1;
  inner.attachments.push_back(Attachment("inner.txt", 5000, 5));
  pstwriter::MailAttachment attached;
  attached.embedded.push_back(inner);
  // This attachment carries no data of its own; the message in embedded, with its own attachment,
  // is what the reader must open.
  message.attachments.push_back(attached);
  return message;
}

// Concatenates the blocks AttachmentData hands out, in order, so they can be compared with the
// bytes as written.
Bytes Join(const std::vector<Bytes>& blocks) {
  Bytes joined;
  for (const Bytes& block : blocks) joined.insert(joined.end(), block.begin(), block.end());
  return joined;
}

// The mailbox is written once for the whole suite and shared by its tests through the static
// members; the tests index its messages as 0 rich, 1 many, 2 meeting, in the order they were
// added.
class WrittenMessages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mailbox_ = new ndbtest::WrittenMailbox([](pstwriter::MailboxWriter& writer) {
      auto inbox = writer.AddFolder(writer.TopOfFolders(), "Inbox");
      writer.AddMessage(inbox, RichMessage());
      pstwriter::MailMessage many;  // an attachment table whose rows fill several blocks
      many.subject = "Many";
      for (int i = 0; i < kManyAttachments; ++i) {
        many.attachments.push_back(Attachment("part " + std::to_string(i) + ".txt", 3, 6));
      }
      writer.AddMessage(inbox, many);
      pstwriter::MailMessage meeting;
      meeting.messageClass = "IPM.Appointment";
      meeting.subject = "Meeting";
      writer.AddMessage(inbox, meeting);
    });
    // bytes_ points into mailbox_, so it stays valid only until TearDownTestSuite deletes the
    // mailbox.
    path_ = mailbox_->path();
    bytes_ = &mailbox_->bytes();
  }
  static void TearDownTestSuite() { delete mailbox_; }
  static std::vector<ndb::NodeEntry> Messages(const ndb::NdbFile& file) { return ndbtest::MessageNodes(file); }

  static inline ndbtest::WrittenMailbox* mailbox_ = nullptr;
  static inline std::filesystem::path path_;
  static inline const Bytes* bytes_ = nullptr;
};

TEST_F(WrittenMessages, ReadsRowFieldsAndClasses) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(path_, refusal);
  ASSERT_TRUE(file) << refusal;
  std::vector<ndb::NodeEntry> messages = Messages(*file);
  ASSERT_EQ(messages.size(), 3u);
  ndb::MessageRowFields fields = ndb::MessageObject(*file, messages[0]).RowFields();
  EXPECT_EQ(fields.messageClass, "IPM.Note");
  EXPECT_EQ(fields.subject, "\x01\x01Quarterly 報告 \xF0\x9F\x93\x8A");  // with its prefix marker
  EXPECT_EQ(fields.senderName, "Ана Петрова");
  EXPECT_EQ(fields.senderAddress, "ana@example.com");
  EXPECT_EQ(fields.displayTo, "Bob");
  EXPECT_EQ(fields.deliveryTime, kDelivered);
  ASSERT_TRUE(fields.flags);
  EXPECT_NE(*fields.flags & 0x10, 0u);  // has attachments
  ASSERT_TRUE(fields.size);
  // The size counts the 70000-byte attachment among the rest, so it must exceed kLarge.
  EXPECT_GT(*fields.size, kLarge);
  EXPECT_EQ(ndb::MessageObject(*file, messages[2]).RowFields().messageClass, "IPM.Appointment");

  struct Case {
    const char* messageClass;
    ndb::MessageKind kind;
  };
  // Expected by this table: "IPM.Note" in any case, alone or followed by a dotted suffix, and the
  // report class count as e-mail; the signed S/MIME class counts apart; fax, SMS, "IPM.Notes" (no
  // dot), other classes and an empty class count as other.
  const Case cases[] = {{"IPM.Note", ndb::MessageKind::kEmail},
                        {"ipm.note", ndb::MessageKind::kEmail},
                        {"IPM.Note.Custom", ndb::MessageKind::kEmail},
                        {"REPORT.IPM.Note.NDR", ndb::MessageKind::kEmail},
                        {"IPM.Note.SMIME.MultipartSigned", ndb::MessageKind::kSignedEmail},
                        {"IPM.Note.Fax", ndb::MessageKind::kOther},
                        {"IPM.Note.Mobile.SMS", ndb::MessageKind::kOther},
                        {"IPM.Notes", ndb::MessageKind::kOther},
                        {"IPM.Appointment", ndb::MessageKind::kOther},
                        {"", ndb::MessageKind::kOther}};
  for (const Case& c : cases) EXPECT_EQ(ndb::ClassifyMessageClass(c.messageClass), c.kind) << c.messageClass;
}

// Every id a message stores is found at its entry, and every id it lacks (below, between and
// above the stored ones) is not.
TEST_F(WrittenMessages, FindsEachStoredPropertyAndNoOther) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(path_, refusal);
  ASSERT_TRUE(file) << refusal;
  for (const ndb::NodeEntry& node : Messages(*file)) {
    const ndb::PropertyContext properties(*file, node);
    const std::vector<ndb::PropertyEntry>& entries = properties.Entries();
    ASSERT_GT(entries.size(), 2u);
    size_t index = 0;
    // Walks all 65536 ids while index tracks the first entry not below id, which takes Entries()
    // to be sorted by id; Find must then return the address of that very entry, or null when none
    // matches.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
      while (index < entries.size() && entries[index].id < id) ++index;
      const bool stored = index < entries.size() && entries[index].id == id;
      ASSERT_EQ(properties.Find(static_cast<uint16_t>(id)), stored ? &entries[index] : nullptr) << id;
    }
  }
}

TEST_F(WrittenMessages, ReadsAttachmentsTheirDataAndAttachedMessages) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(path_, refusal);
  ASSERT_TRUE(file) << refusal;
  ndb::MessageObject message(*file, Messages(*file)[0]);
  std::vector<ndb::AttachmentSummary> attachments = message.Attachments();
  pstwriter::MailMessage expected = RichMessage();
  ASSERT_EQ(attachments.size(), expected.attachments.size());
  // Stops one short of the end because the last attachment is the attached message, checked after
  // the loop.
  for (size_t i = 0; i + 1 < attachments.size(); ++i) {
    const ndb::AttachmentSummary& got = attachments[i];
    const pstwriter::MailAttachment& want = expected.attachments[i];
    // Every data attachment the writer stores reports method 1 and binary content.
    EXPECT_EQ(got.method, 1u) << i;
    EXPECT_EQ(got.longFileName, want.fileName) << i;
    EXPECT_EQ(got.mimeType, want.mimeType) << i;
    EXPECT_EQ(got.contentId, want.contentId) << i;
    EXPECT_EQ(got.content, ndb::AttachmentContent::kBinary) << i;
    EXPECT_EQ(got.dataSize, want.data.size()) << i;
    EXPECT_FALSE(got.IsAttachedMessage());
    std::vector<Bytes> blocks = message.AttachmentData(got);
    EXPECT_EQ(Join(blocks), want.data) << i;
    if (want.data.size() == kLarge) {
      EXPECT_GT(blocks.size(), 1u);  // handed out block by block
    }
  }
  const ndb::AttachmentSummary& attached = attachments.back();
  EXPECT_TRUE(attached.IsAttachedMessage());
  // The inner message was written without a delivery time, so its row's delivery time must come
  // from its submit time, kDelivered - 1.
  ndb::MessageObject inner = message.AttachedMessage(attached);
  EXPECT_EQ(inner.RowFields().subject, "\x01\x01" "Forwarded");
  EXPECT_EQ(inner.RowFields().deliveryTime, kDelivered - 1);  // the submit time stands in
  std::vector<ndb::AttachmentSummary> innerAttachments = inner.Attachments();
  ASSERT_EQ(innerAttachments.size(), 1u);
  EXPECT_EQ(innerAttachments[0].longFileName, "inner.txt");
  EXPECT_EQ(Join(inner.AttachmentData(innerAttachments[0])), PatternBytes(5000, 5));
  // A data attachment holds no message.
  EXPECT_THROW(message.AttachedMessage(attachments[0]), ndb::FormatError);
}

TEST_F(WrittenMessages, ReadsAnAttachmentTableOfSeveralRowBlocksInOrder) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(path_, refusal);
  ASSERT_TRUE(file) << refusal;
  ndb::MessageObject message(*file, Messages(*file)[1]);
  std::vector<ndb::AttachmentSummary> attachments = message.Attachments();
  ASSERT_EQ(attachments.size(), static_cast<size_t>(kManyAttachments));
  for (int i = 0; i < kManyAttachments; ++i) {
    EXPECT_EQ(attachments[static_cast<size_t>(i)].longFileName, "part " + std::to_string(i) + ".txt");
  }
  // Three bytes fit one block, so the last of the 700 rows yields exactly one block of the
  // expected pattern.
  EXPECT_EQ(message.AttachmentData(attachments.back()), std::vector<Bytes>{PatternBytes(3, 6)});
}

TEST(NdbStringValues, DecodesBothStringTypesWithoutTrailingNuls) {
  struct Case {
    uint16_t type;
    Bytes stored;
    unsigned codePage;
    std::string text;
  };
  // Trailing NULs are dropped and inner ones kept; a UTF-16 value with an odd byte count loses the
  // last byte; 8-bit values are turned into UTF-8 through the given code page, except 65001, whose
  // bytes are copied unchanged.
  const Case cases[] = {
      {ndb::kTypeUnicode, {'A', 0, 0x16, 0x04, 0, 0}, 1251, "A\xD0\x96"},        // "AЖ" and a NUL
      {ndb::kTypeUnicode, {0x3D, 0xD8, 0x00, 0xDE}, 1252, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {ndb::kTypeUnicode, {}, 1252, ""},
      {ndb::kTypeUnicode, {'h', 0, 'i', 0, 0, 0, 0, 0}, 1252, "hi"},
      {ndb::kTypeUnicode, {'a', 0, 0, 0, 'b', 0}, 1252, std::string("a\0b", 3)},  // inner NUL kept
      {ndb::kTypeUnicode, {0xE9, 0, 'x', 0}, 1252, "\xC3\xA9x"},                  // "éx"
      {ndb::kTypeUnicode, {'o', 0, 'k'}, 1252, "o"},                                // odd byte left out
      {ndb::kTypeString8, {'a', 'b', 0, 0}, 1252, "ab"},
      {ndb::kTypeString8, {0}, 1252, ""},
      {ndb::kTypeString8, {'n', 0xE9, 0}, 1252, "n\xC3\xA9"},           // "né"
      {ndb::kTypeString8, {0xC6, 0xE8, 0x80}, 1251, "\xD0\x96\xD0\xB8\xD0\x82"},  // "ЖиЂ"
      {ndb::kTypeString8, {0x80}, 1252, "\xE2\x82\xAC"},               // "€"
      {ndb::kTypeString8, {'a', 0xE9}, 65001, "a\xE9"},                  // copied as it stands
  };
  for (const Case& c : cases) EXPECT_EQ(ndb::DecodeStringValue(c.type, c.stored, c.codePage), c.text);
  // Longer UTF-16 strings, ASCII read four units at a time: one unit beyond ASCII in the first
  // four, in a later four or in the units left over is transcoded all the same.
  const auto utf16le = [](std::u16string_view units) {
    Bytes bytes;
    for (char16_t unit : units) {
      bytes.push_back(static_cast<uint8_t>(unit));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
  };
  // Each string is longer than four units, and the non-ASCII unit sits in the first group of four,
  // in a later group or in the tail beyond the last whole group.
  const std::pair<std::u16string_view, std::string_view> longer[] = {
      {u"plain subject\x7F", "plain subject\x7F"},
      {u"ab\u00E9defghi", "ab\xC3\xA9" "defghi"},
      {u"abcde\u0416ghi", "abcde\xD0\x96ghi"},
      {u"abcdefgh\u0080", "abcdefgh\xC2\x80"},
      {u"abcdefgh\u0100", "abcdefgh\xC4\x80"},
  };
  for (const auto& [units, text] : longer) {
    EXPECT_EQ(ndb::DecodeStringValue(ndb::kTypeUnicode, utf16le(units), 1252), text);
  }
  // Beyond ASCII in a code page this reader does not know: left to another reader. ASCII
  // needs no code page.
  EXPECT_THROW(ndb::DecodeStringValue(ndb::kTypeString8, Bytes{'n', 0xE9}, 0), ndb::UnsupportedValue);
  EXPECT_THROW(ndb::DecodeStringValue(ndb::kTypeString8, Bytes{'n', 0xE9}, 99999), ndb::UnsupportedValue);
  EXPECT_EQ(ndb::DecodeStringValue(ndb::kTypeString8, Bytes{'n'}, 0), "n");
}

// 8-bit strings read in the code page their message names (its attachments' too), and
// folder names in the store's.
TEST(NdbCodePages, ReadsEightBitStringsInTheMessagesCodePage) {
  // Writes the mailbox directly: a folder with a UTF-8 name and one message whose code page is
  // 1251, with an attachment named after its subject, so both strings must round-trip through
  // 8-bit storage.
  testsupport::ScratchFolder scratch;
  const std::filesystem::path path = scratch.path() / "eight-bit.pst";
  pstwriter::MailFolder top;
  pstwriter::MailFolder folder{"Caf\xC3\xA9", {}, {}, 1252};
  pstwriter::MailMessage message;
  message.subject = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82";  // "Отчёт"
  message.codePage = 1251;
  message.attachments.push_back(Attachment(message.subject + ".txt", 3, 1));
  folder.messages.push_back(message);
  top.folders.push_back(folder);
  pstwriter::WriteMailboxFile(path, top, pstwriter::StoreKeyFromSeed(2));

  std::string refusal;
  auto file = ndb::NdbFile::Open(path, refusal);
  ASSERT_TRUE(file) << refusal;
  std::vector<std::string> names;
  for (const ndb::FolderSummary& summary : ndb::ListFolderTree(*file)) names.push_back(summary.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "Caf\xC3\xA9"), names.end());
  // Keeps the last normal message node found; the mailbox holds one message, so that is it.
  const ndb::NodeEntry* node = nullptr;
  for (const ndb::NodeEntry& entry : file->Nodes()) {
    if (ndb::NodeType(entry.nid) == ndb::kNodeTypeNormalMessage) node = &entry;
  }
  ASSERT_NE(node, nullptr);
  const ndb::MessageObject object(*file, *node);
  EXPECT_EQ(object.Properties().StringCodePage(), 1251u);
  EXPECT_EQ(object.RowFields().subject, "\x01\x01" + message.subject);
  const std::vector<ndb::AttachmentSummary> attachments = object.Attachments();
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].longFileName, message.subject + ".txt");
}

// Overwrites `count` bytes of the decoded-equal block `bid` (the writer stores blocks
// unencoded) at `at`.
void DamageBlock(Bytes& bytes, const ndb::NdbFile& file, uint64_t bid, size_t at, size_t count,
                 uint8_t value) {
  // Finds the block through the intact file's index and writes straight into the raw bytes at its
  // offset plus at; the assertion keeps the damage inside the block.
  const std::optional<ndb::BlockEntry> block = file.FindBlock(bid);
  ASSERT_TRUE(block.has_value());
  ASSERT_LE(at + count, block->size);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(block->offset + at), count, value);
}

// Reads everything the export reads of one message, and its attached messages.
void ReadEverything(const ndb::NdbFile& file, const ndb::NodeEntry& node) {
  // Reads the row fields, every attachment's data, and each attached message's fields and
  // attachment data, one level deep; a throw from any of these fails the caller's check.
  ndb::MessageObject message(file, node);
  message.RowFields();
  for (const ndb::AttachmentSummary& attachment : message.Attachments()) {
    if (attachment.IsAttachedMessage()) {
      ndb::MessageObject inner = message.AttachedMessage(attachment);
      inner.RowFields();
      for (const ndb::AttachmentSummary& part : inner.Attachments()) inner.AttachmentData(part);
    } else {
      message.AttachmentData(attachment);
    }
  }
}

TEST_F(WrittenMessages, DamagedStructuresRaiseFormatErrors) {
  std::string refusal;
  auto intact = ndb::NdbFile::Open(path_, refusal);
  ASSERT_TRUE(intact) << refusal;
  const ndb::NodeEntry message = Messages(*intact)[0];
  // The lambda returns the subnode with the given id, or records a failure and returns an empty
  // entry.
  std::vector<ndb::SubnodeEntry> subnodes = intact->ReadSubnodes(message.subnodeBid);
  auto subnode = [&](uint32_t nid) {
    for (const ndb::SubnodeEntry& entry : subnodes) {
      if (entry.nid == nid) return entry;
    }
    ADD_FAILURE() << std::hex << nid;
    return ndb::SubnodeEntry{};
  };
  // The subnode with id 0x671 is read as the message's attachment table, and the first row id of
  // that table names the first attachment's subnode.
  const ndb::SubnodeEntry table = subnode(0x671);
  const ndb::SubnodeEntry firstAttachment = subnode(ndb::TableContext(*intact, table.dataBid, 0).RowIds()[0]);
  struct Case {
    const char* what;
    uint64_t bid;
    size_t at;
    size_t count;
    uint8_t value;
  };
  // Each case damages one block of a fresh copy of the intact bytes, so only one fault is present
  // at a time.
  const Case cases[] = {
      {"message heap page map beyond its block", message.dataBid, 0, 2, 0xFF},
      {"message heap not a property context", message.dataBid, 3, 1, 0x7C},
      {"attachment table not a table", table.dataBid, 3, 1, 0xBC},
      {"attachment table header item beyond the heap", table.dataBid, 4, 4, 0xE0},
      {"subnode tree of the wrong block type", message.subnodeBid, 0, 1, 0x01},
      {"subnode tree entry count beyond its block", message.subnodeBid, 2, 2, 0x7F},
      {"attachment heap page map beyond its block", firstAttachment.dataBid, 0, 2, 0xF0},
  };
  for (const Case& c : cases) {
    Bytes damaged = *bytes_;
    DamageBlock(damaged, *intact, c.bid, c.at, c.count, c.value);
    auto file = ndb::NdbFile::Open(ndb::MemorySource(damaged), refusal);
    // The damage lies in the message's blocks, not in the indexes the open reads, so the open must
    // still succeed and the error must come from reading.
    ASSERT_TRUE(file) << c.what;
    EXPECT_THROW(ReadEverything(*file, message), ndb::FormatError) << c.what;
  }
}

// Some writers give a 32-bit column, the row id of an attachment table, an 8-byte cell: its
// value is read from the cell's start.
TEST_F(WrittenMessages, ReadsAColumnWhoseCellIsWiderThanItsValue) {
  std::string refusal;
  auto intact = ndb::NdbFile::Open(path_, refusal);
  ASSERT_TRUE(intact) << refusal;
  const ndb::NodeEntry message = Messages(*intact)[0];
  uint64_t tableBid = 0;
  for (const ndb::SubnodeEntry& entry : intact->ReadSubnodes(message.subnodeBid)) {
    if (entry.nid == 0x671) tableBid = entry.dataBid;
  }
  const std::optional<ndb::BlockEntry> block = intact->FindBlock(tableBid);
  ASSERT_TRUE(block.has_value());
  // The table header is the heap's user root: its item's start from the heap's page map.
  const uint8_t* heap = bytes_->data() + block->offset;
  const std::size_t pageMap = ndb::LoadLe(heap, 2);
  const std::size_t rootIndex = (ndb::LoadLe(heap + 4, 4) >> 5) - 1;
  const std::size_t info = ndb::LoadLe(heap + pageMap + 4 + 2 * rootIndex, 2);
  // The table header gives the column count at byte 1, the row's bitmap offset at byte 6, and
  // 8-byte column descriptors from byte 22 on.
  const std::size_t bitmapOffset = ndb::LoadLe(heap + info + 6, 2);
  std::size_t widened = 0;
  // Picks the first 32-bit column whose cell, widened to 8 bytes, still ends at or before the
  // bitmap; e.g. a cell at offset 4 with the bitmap at 16 qualifies, since 4 + 8 = 12. widened is
  // the file offset of that descriptor's width byte.
  for (std::size_t column = 0; column < heap[info + 1] && widened == 0; ++column) {
    const uint8_t* at = heap + info + 22 + column * 8;
    if (ndb::LoadLe(at, 2) == ndb::kTypeInteger32 && ndb::LoadLe(at + 4, 2) + 8u <= bitmapOffset) {
      widened = block->offset + static_cast<std::size_t>(at + 6 - heap);
    }
  }
  ASSERT_NE(widened, 0u);
  Bytes bytes = *bytes_;
  // Sets that column's cell width to 8 while its type stays 32-bit.
  bytes[widened] = 8;
  auto file = ndb::NdbFile::Open(ndb::MemorySource(bytes), refusal);
  ASSERT_TRUE(file) << refusal;
  const auto names = [](const ndb::NdbFile& mailbox, const ndb::NodeEntry& node) {
    std::vector<std::string> found;
    for (const ndb::AttachmentSummary& attachment : ndb::MessageObject(mailbox, node).Attachments()) {
      found.push_back(attachment.longFileName);
    }
    return found;
  };
  EXPECT_NO_THROW(ReadEverything(*file, message));
  // The attachment names read through the widened column must match those of the intact file.
  EXPECT_EQ(names(*file, message), names(*intact, message));
}

// Every byte of the message's own blocks flipped in turn: the reader answers or raises
// FormatError, and never reads outside what it was given (the sanitizer build watches).
TEST_F(WrittenMessages, FlippedBytesNeverBreakTheReader) {
  std::string refusal;
  auto intact = ndb::NdbFile::Open(path_, refusal);
  ASSERT_TRUE(intact) << refusal;
  const ndb::NodeEntry message = Messages(*intact)[0];
  // The message's own data and subnode blocks, plus each subnode's data block under 2048 bytes and
  // its subnode block; every byte costs a reopen, so the size limit keeps the run short and leaves
  // out the large attachment's blocks.
  std::vector<uint64_t> bids = {message.dataBid, message.subnodeBid};
  for (const ndb::SubnodeEntry& entry : intact->ReadSubnodes(message.subnodeBid)) {
    if (entry.dataBid && intact->FindBlock(entry.dataBid)->size < 2048) bids.push_back(entry.dataBid);
    if (entry.subnodeBid) bids.push_back(entry.subnodeBid);
  }
  for (uint64_t bid : bids) {
    const std::optional<ndb::BlockEntry> block = intact->FindBlock(bid);
    ASSERT_TRUE(block.has_value());
    Bytes damaged = *bytes_;
    for (size_t at = 0; at < block->size; ++at) {
      // XOR with 0xA5 changes the byte, and the same XOR after the read restores it, so each open
      // sees exactly one damaged byte.
      damaged[block->offset + at] ^= 0xA5;
      auto file = ndb::NdbFile::Open(ndb::MemorySource(damaged), refusal);
      ASSERT_TRUE(file);
      // FormatError and UnsupportedValue are the only answers besides success; any other exception
      // escapes and fails the test.
      try {
        ReadEverything(*file, message);
      } catch (const ndb::FormatError&) {
      } catch (const ndb::UnsupportedValue&) {
      }
      damaged[block->offset + at] ^= 0xA5;
    }
  }
}

}  // namespace
