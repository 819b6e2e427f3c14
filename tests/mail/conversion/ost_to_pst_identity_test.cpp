// OST to PST keeps what identifies and classifies an e-mail: the message class, the subject as
// stored (its prefix marker included), the Internet message identifiers, reply-to, the message
// flags, the follow-up flag, the categories, recipients' stored display names, and
// attachments' method (OLE objects stay objects) and rendering position. Read back through our node database reader
// and through the library, on the shaped mailbox and on the real OST fixtures; manifests
// without these keys still convert; what stays out is counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mail/conversion/ost_to_pst.h"
#include "mail/conversion/pst_writer_bridge.h"
#include "mail/log/engine_error.h"
#include "mail/message/recipient_reader.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/named_properties.h"
#include "mail/ndb/ndb_file.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "mail/pff/pff_item.h"
#include "mail/pff/record_set_values.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/mail/support/shaped_email_mailbox.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace {

// Read as strings by both readers and keyed by decimal id, so 0x0037 becomes "55" and 0x1035
// becomes "4149".
constexpr uint16_t kStrings[] = {0x001A, 0x0037, 0x0050, 0x1035, 0x1039, 0x1042};
// Read as 32-bit integers by both readers; 0x0E07, for instance, is keyed "3591".
constexpr uint16_t kNumbers[] = {0x0E07, 0x1090, 0x1095};
// Compared as the hex of its joined bytes.
constexpr uint16_t kReplyRecipientEntries = 0x004F;
// Read as a 64-bit value: Integer64 in our reader, ReadMessageFiletime in the library.
constexpr uint16_t kFlagCompleteTime = 0x1091;
// These two are read from the attachment's record set only on the library side; our reader takes
// both from AttachmentSummary.
constexpr uint16_t kAttachMethod = 0x3705;
constexpr uint16_t kRenderingPosition = 0x370B;

// Field name -> value, as text alike from either reader.
using Identity = std::map<std::string, std::string>;
// By the stored subject and the submit time.
using Identities = std::map<std::string, Identity>;

// Gives two lowercase hex digits per byte, so "ab" becomes "6162". pair holds the two digits and
// the terminating NUL. Iterating as unsigned char keeps bytes above 0x7f from formatting as
// negative numbers.
std::string Hex(const std::string& bytes) {
  std::string text;
  char pair[3];
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// An absent value reads "-", so absent and zero stay distinct.
std::string Number(std::optional<uint64_t> value) { return value ? std::to_string(*value) : "-"; }

// Each value is followed by ";", empty ones included, so {"a", ""} gives "a;;"; only an empty list
// gives "-".
std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += value + ";";
  return text.empty() ? "-" : text;
}


// Joins method, rendering position, name and the data's hex with "|", and a missing number shows
// as "-".
std::string Attachment(std::optional<uint32_t> method, std::optional<uint32_t> position, const std::string& name,
                       const std::string& data) {
  return Number(method) + "|" + Number(position) + "|" + name + "|" + Hex(data);
}

// Any class that ClassifyMessageClass does not put in kOther counts as e-mail, on both readers'
// side.
bool IsEmail(const std::string& messageClass) {
  return ndb::ClassifyMessageClass(messageClass) != ndb::MessageKind::kOther;
}

// --- our node database reader ---

std::string NdbBinary(const ndb::PropertyContext& properties, uint16_t id) {
  // Joins the blocks in order; an absent property gives an empty string, whose hex is empty too,
  // as the hand-written manifest test expects.
  std::string joined;
  if (auto blocks = properties.BinaryBlocks(id)) {
    for (const ndb::Bytes& block : *blocks) joined.append(block.begin(), block.end());
  }
  return joined;
}

Identity NdbIdentity(const ndb::MessageObject& message) {
  const ndb::PropertyContext& properties = message.Properties();
  Identity identity;
  for (uint16_t id : kStrings) identity[std::to_string(id)] = properties.String(id).value_or("-");
  for (uint16_t id : kNumbers) identity[std::to_string(id)] = Number(properties.Integer32(id));
  identity["replyToEntries"] = Hex(NdbBinary(properties, kReplyRecipientEntries));
  identity["flagComplete"] = Number(properties.Integer64(kFlagCompleteTime));
  int row = 0;
  // Recipients are numbered in order as recipient0, recipient1 and so on, each stored as
  // name|stored display name.
  for (const ndb::RecipientRow& recipient : message.Recipients(true)) {
    identity["recipient" + std::to_string(row++)] = recipient.name + "|" + recipient.displayName;
  }
  row = 0;
  for (const ndb::AttachmentSummary& attachment : message.Attachments()) {
    std::string data;
    // Attached messages contribute no data bytes. The library side reads data only for attachments
    // of type 'd', so both readers agree.
    if (!attachment.IsAttachedMessage()) {
      for (const ndb::Bytes& block : message.AttachmentData(attachment)) data.append(block.begin(), block.end());
    }
    identity["attachment" + std::to_string(row++)] =
        Attachment(attachment.method, attachment.renderingPosition, attachment.longFileName, data);
  }
  return identity;
}

// Builds the key from the stored subject, " @" and the submit time, for example "ole @" followed
// by the number; a missing time reads "-".
std::string Key(const ndb::PropertyContext& properties) {
  return properties.String(0x0037).value_or("") + " @" + Number(properties.Integer64(0x0039));
}

// With `categories`, each message's categories (found by name in the file's map) instead.
Identities ThroughOurReader(const fs::path& mailbox, bool categories = false) {
  std::string error;
  std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(mailbox, error);
  EXPECT_NE(file, nullptr) << error;
  Identities found;
  if (!file) return found;
  // The categories property is named, so its id depends on the file and is looked up by name once;
  // without it every message reads "-".
  const std::optional<uint16_t> named = ndb::FindPublicStringProperty(*file, u"Keywords");
  for (const ndb::NodeEntry& node : file->Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage) continue;
    const ndb::MessageObject message(*file, node);
    if (!IsEmail(message.RowFields().messageClass)) continue;
    const ndb::PropertyContext& properties = message.Properties();
    // A later message with an equal key replaces the earlier one in the map.
    found[Key(properties)] =
        categories ? Identity{{"categories", Joined(named ? properties.Strings(*named).value_or(std::vector<std::string>())
                                                          : std::vector<std::string>())}}
                   : NdbIdentity(message);
  }
  return found;
}

// --- the library ---

class LibraryReader {
 public:
  // Failures are reported with EXPECT and construction goes on; Read walks nothing when the file
  // has no root.
  explicit LibraryReader(const fs::path& mailbox) : calls_("test"), file_(calls_) {
    fs::path library;
    std::string error;
    EXPECT_TRUE(LoadLibpff(library, error)) << error;
    EXPECT_EQ(file_.Open(mailbox), MailboxFile::OpenResult::kOpened);
  }

  Identities Read() {
    Identities found;
    if (file_.root() != nullptr) Walk(file_.root(), found);
    return found;
  }

 private:
  // An empty text reads "-", the same as our reader gives for a string it does not find.
  std::string String(LibpffItem* item, uint16_t id) {
    std::string text = ReadMessageString(calls_, item, id, file_.size());
    return text.empty() ? "-" : text;
  }
  // Reads from record set 0 only, and widens the 32-bit value so it formats like our reader's
  // numbers.
  std::optional<uint64_t> Integer(LibpffItem* item, uint16_t id) {
    uint32_t value = 0;
    return ReadRecordSetInteger(calls_, item, 0, id, &value) ? std::optional<uint64_t>(value) : std::nullopt;
  }

  // Returns bytes only for attachments of type 'd'. The buffer is sized from the reported data
  // size, then cut to what the read returned, or to empty when that was 0 or less.
  std::string AttachmentData(LibpffItem* attachment) {
    const LibpffApi& api = GetLibpffApi();
    int type = 0;
    uint64_t size = 0;
    if (!calls_.Call(api.libpff_attachment_get_type, attachment, &type) || type != 'd' ||
        !calls_.Call(api.libpff_attachment_get_data_size, attachment, &size)) {
      return {};
    }
    std::string data(size, '\0');
    ssize_t read = 0;
    calls_.Invoke(read, api.libpff_attachment_data_read_buffer, attachment,
                  reinterpret_cast<uint8_t*>(data.data()), data.size());
    data.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return data;
  }

  Identity MessageIdentity(LibpffItem* item) {
    Identity identity;

    for (uint16_t id : kStrings) identity[std::to_string(id)] = String(item, id);
    for (uint16_t id : kNumbers) identity[std::to_string(id)] = Number(Integer(item, id));
    identity["replyToEntries"] = Hex(ReadRecordSetBinary(calls_, item, 0, kReplyRecipientEntries, file_.size()));
    // A zero time reads "-", matching an absent Integer64 on our reader's side.
    const uint64_t complete = ReadMessageFiletime(calls_, item, kFlagCompleteTime);
    identity["flagComplete"] = complete != 0 ? std::to_string(complete) : "-";
    std::vector<brantic::PstRecipient> rows;
    brantic::ReadRecipients(calls_, item, rows, false, file_.size(), true);
    for (size_t row = 0; row < rows.size(); ++row) {
      identity["recipient" + std::to_string(row)] = rows[row].name + "|" + rows[row].displayName;
    }
    const LibpffApi& api = GetLibpffApi();
    int count = 0;
    calls_.Call(api.libpff_message_get_number_of_attachments, item, &count);
    for (int index = 0; index < count; ++index) {
      PffItem attachment(calls_);
      if (!calls_.Call(api.libpff_message_get_attachment, item, index, attachment.out())) continue;
      // The name comes from 0x3707 and is compared against longFileName from our reader.
      const std::string name = ReadMessageString(calls_, attachment.get(), 0x3707, file_.size());
      identity["attachment" + std::to_string(index)] =
          Attachment(Integer(attachment.get(), kAttachMethod), Integer(attachment.get(), kRenderingPosition), name,
                     AttachmentData(attachment.get()));
    }
    return identity;
  }

  // Walks depth first: this folder's messages, then each subfolder in turn. A message whose class,
  // read from 0x001A, is not e-mail is skipped. Keys are built as Key builds them, from 0x0037 and
  // 0x0039.
  void Walk(LibpffItem* folder, Identities& found) {
    int messages = 0;
    calls_.GetNumberOfSubMessages(folder, &messages);
    for (int i = 0; i < messages; ++i) {
      PffItem item(calls_);
      if (!calls_.Call(GetLibpffApi().libpff_folder_get_sub_message, folder, i, item.out()) || !item) continue;
      if (!IsEmail(ReadMessageString(calls_, item.get(), 0x001A, file_.size()))) continue;
      found[ReadMessageString(calls_, item.get(), 0x0037, file_.size()) + " @" +
            std::to_string(ReadMessageFiletime(calls_, item.get(), 0x0039))] = MessageIdentity(item.get());
    }
    int folders = 0;
    calls_.GetNumberOfSubFolders(folder, &folders);
    for (int i = 0; i < folders; ++i) {
      PffItem sub(calls_);
      if (calls_.GetSubFolder(folder, i, sub.out())) Walk(sub.get(), found);
    }
  }

  // Declared before file_, which is constructed with it, so it is built first.
  GuardedPffCalls calls_;
  MailboxFile file_;
};

Identities ThroughTheLibrary(const fs::path& mailbox) { return LibraryReader(mailbox).Read(); }

// The identity of the message whose stored subject is `subject`.
const Identity& BySubject(const Identities& identities, const std::string& subject) {
  static const Identity none;
  for (const auto& [key, identity] : identities) {
    if (key.rfind(subject + " @", 0) == 0) return identity;
  }
  ADD_FAILURE() << "no message " << subject;
  return none;
}

// Uses EXPECT rather than ASSERT, so a failed conversion is reported and the caller still goes on
// with the output path.
fs::path ConvertedCopy(const fs::path& source, const fs::path& output, brantic::LeftOutItems* leftOut = nullptr) {
  const fs::path writer = PST_WRITER_TOOL;
  EXPECT_TRUE(brantic::ConvertOstToPst(source, output, writer, writer.parent_path() / "seed_empty.pst", 0, true,
                                       nullptr, leftOut))
      << GetLastEngineError();
  return output;
}

TEST(OstToPstIdentity, ShapedMailboxKeepsEveryIdentifyingPropertyThroughBothReaders) {
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path source = runtime.path() / "source.pst";
  testsupport::WriteShapedEmailMailbox(source);
  const fs::path output = ConvertedCopy(source, runtime.path() / "converted.pst");
  const Identities ours = ThroughOurReader(output);
  const Identities library = ThroughTheLibrary(output);
  // The count is seven because, unlike CollectFields in the fields test, this reader does not
  // descend into attached messages.
  ASSERT_EQ(ours.size(), 7u);
  EXPECT_EQ(ours, ThroughOurReader(source));
  EXPECT_EQ(library, ThroughTheLibrary(source));
  // Each reader must read the output as it reads the source, and the two readers must agree with
  // each other.
  EXPECT_EQ(library, ours);

  // The source's values themselves, so that the comparisons above hold something.
  const std::string png = "89504e470d0a1a0a";
  // Field keys are decimal ids: "26" is 0x001A, "55" 0x0037, "4240" 0x1090, "4245" 0x1095, "3591"
  // 0x0E07, "80" 0x0050, "4149" 0x1035, "4162" 0x1042 and "4153" 0x1039.
  const struct {
    const char* subject;
    const char* field;
    std::string value;
  } kExpected[] = {
      {"\x01\x05RE: report", "26", "REPORT.IPM.Note.NDR"},
      {"\x01\x05RE: report", "55", "\x01\x05RE: report"},
      {"\x01\x05RE: report", "4240", "2"},
      {"\x01\x05RE: report", "4245", "6"},
      {"\x01\x01html", "4149", "<html@example.org>"},
      {"\x01\x01html", "4162", "<parent-html@example.org>"},
      {"\x01\x01html", "4153", "<root@example.org> <parent-html@example.org>"},
      {"\x01\x01html", "80", "Reply Desk"},
      {"\x01\x01html", "replyToEntries", "00000000812ba4bea3c1101aff68746d6c"},
      {"\x01\x01rtf-plain", "3591", "35"},  // read, unmodified, from me
      {"\x01\x01rtf-html", "3591", "34"},
      {"\x01\x01plain", "recipient0", "Bob To|Bob (Sales)"},
      {"\x01\x01plain", "recipient1", "Dan Ex|Dan Ex"},
      {"ole", "55", "ole"},
      {"ole", "4240", "1"},
      {"ole", "attachment0", "6|15|picture.bmp|d0cf11e0a1b11ae10000" + Hex("object storage")},
      {"ole", "attachment1", "1|21|after.png|" + png},
      {"\x01\x01" "carrier", "attachment0", "5|4294967295||"},
  };
  // Each value is checked in both readers' results, so a value that both readers lose alike still
  // fails.
  for (const auto& expected : kExpected) {
    SCOPED_TRACE(std::string(expected.subject) + " " + expected.field);
    EXPECT_EQ(BySubject(ours, expected.subject).at(expected.field), expected.value);
    EXPECT_EQ(BySubject(library, expected.subject).at(expected.field), expected.value);
  }
  EXPECT_NE(BySubject(ours, "ole").at("flagComplete"), "-");
}

// Message by message and field by field, so that a difference names its place.
void ExpectSame(const Identities& found, const Identities& expected) {
  EXPECT_EQ(found.size(), expected.size());
  for (const auto& [key, fields] : expected) {
    SCOPED_TRACE(key);
    const auto message = found.find(key);
    if (message == found.end()) {
      ADD_FAILURE() << "missing";
      continue;
    }
    EXPECT_EQ(message->second.size(), fields.size());
    for (const auto& [field, value] : fields) {
      const auto at = message->second.find(field);
      EXPECT_EQ(at == message->second.end() ? std::string("(none)") : at->second, value) << field;
    }
  }
}

class OstToPstIdentityOnFixtures : public ::testing::TestWithParam<const char*> {};

// The source read through our reader is the reference, and the output must match it. The library
// must read the output as ours does. Categories are compared in a separate pass because that mode
// replaces every other field.
TEST_P(OstToPstIdentityOnFixtures, EveryEmailKeepsItsIdentifyingProperties) {
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path source = fs::path(TAMBLET_FIXTURE_DIR) / GetParam();
  const fs::path output = ConvertedCopy(source, runtime.path() / "converted.pst");
  const Identities expected = ThroughOurReader(source);
  ASSERT_FALSE(expected.empty());
  const Identities ours = ThroughOurReader(output);
  ExpectSame(ours, expected);
  ExpectSame(ThroughTheLibrary(output), ours);
  ExpectSame(ThroughOurReader(output, true), ThroughOurReader(source, true));
}

INSTANTIATE_TEST_SUITE_P(RealMailboxes, OstToPstIdentityOnFixtures,
                         ::testing::Values("pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost"));

// The manifest is written by hand without the newer keys and handed straight to PstWriterBridge.
// The expected identity shows what such a message reads as: absent fields are "-" and the
// recipient's display name equals its name.
TEST(OstToPstIdentity, ManifestsWithoutTheNewKeysConvertAsBefore) {
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path manifest = runtime.path() / "manifest.json";
  const fs::path data = runtime.path() / "data.bin";
  // The attachment points at this file by path, offset 0 and length 5, which covers all five bytes
  // of "bytes".
  std::ofstream(data, std::ios::binary) << "bytes";
  std::ofstream(manifest, std::ios::binary)
      << R"({"compatibilityMode":"Outlook2010RTM","root":{"messages":[{"subject":"old","bodyPlain":"text","from":{"name":"Ann","email":"ann@example.com"},"recipients":[{"name":"Bob","email":"bob@example.org","type":"to"}],"date":"2021-03-01T12:00:00Z","read":true,"attachments":[{"name":"a.bin","path":")"
      << data.string() << R"(","offset":0,"length":5}]}],"folders":[]}})";
  const fs::path writer = PST_WRITER_TOOL;
  const fs::path output = runtime.path() / "old.pst";
  std::string printed;
  std::string error;
  ASSERT_TRUE(PstWriterBridge({manifest, writer.parent_path() / "seed_empty.pst", output, writer}, printed,
                                       error))
      << error << printed;
  const Identities read = ThroughOurReader(output);
  const Identity& old = BySubject(read, "\x01\x01old");
  const Identity expected = {
      {"26", "IPM.Note"},  {"55", "\x01\x01old"}, {"80", "-"},   {"4149", "-"},  {"4153", "-"},
      {"4162", "-"},       {"3591", "17"},        {"4240", "-"}, {"4245", "-"},  {"replyToEntries", ""},
      {"flagComplete", "-"}, {"recipient0", "Bob|Bob"}, {"attachment0", "1|4294967295|a.bin|" + Hex("bytes")},
  };
  EXPECT_EQ(old, expected);
}

// Categories (a named property) come through, read back through our reader (the library
// reads no multi-valued strings); other named properties and an attachment without data stay
// out, and are counted.
TEST(OstToPstIdentity, CategoriesComeThroughAndWhatStaysOutIsCounted) {
  testsupport::ScratchRuntimeFolder runtime;
  pstwriter::MailMessage categorized;
  categorized.subject = "categorized";
  categorized.bodyPlain = "text";
  // categorized holds three categories, one non-ASCII and one empty. named copies them and adds an
  // appointment start and an attachment with no data.
  categorized.categories = {"Red category", "Продажи", ""};
  pstwriter::MailMessage named = categorized;
  named.subject = "named";
  named.appointmentStart = 133485408000000000ull;  // a named property the conversion leaves out
  pstwriter::MailAttachment empty;
  empty.fileName = "nothing.bin";
  named.attachments.push_back(empty);
  pstwriter::MailFolder top;
  top.folders.push_back({"Inbox", {categorized, named}, {}});
  const fs::path source = runtime.path() / "named.pst";
  pstwriter::WriteMailboxFile(source, top, pstwriter::StoreKeyFromSeed(5));
  brantic::LeftOutItems leftOut;
  const fs::path output = ConvertedCopy(source, runtime.path() / "converted.pst", &leftOut);
  // Both left-out kinds are counted, yet Total stays 0, so Total does not add these two counters.
  EXPECT_EQ(leftOut.namedPropertyMessages, 1);
  EXPECT_EQ(leftOut.attachmentsWithoutData, 1);
  EXPECT_EQ(leftOut.Total(), 0);
  const Identities ours = ThroughOurReader(output, true);
  // named keeps its categories even though its other named property is left out, and the empty
  // category still shows as its own trailing ";".
  for (const char* subject : {"\x01\x01" "categorized", "\x01\x01named"}) {
    EXPECT_EQ(BySubject(ours, subject).at("categories"), "Red category;Продажи;;") << subject;
  }
}

}  // namespace
