// OST to PST keeps every field of an e-mail: bodies in every form (the compressed RTF byte for
// byte), recipients with their address types, kinds and stored display names, transport
// headers, message identifiers, reply-to, times, importance, sensitivity, message flags, the
// follow-up flag, the conversation and the sent-representing address, attachments' method and
// rendering position, for attached messages too; read back through our node database reader
// and through pffexport.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <set>

#include "mail/conversion/ost_to_pst.h"
#include "mail/log/engine_error.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/ndb_file.h"
#include "tests/mail/support/pffexport_reference.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/mail/support/shaped_email_mailbox.h"
#include "tests/support/file_contents.h"

namespace fs = std::filesystem;

namespace {

using testsupport::kNewsletterHtml;

// The properties compared value for value; the message size (0x0E08) and the code pages aside,
// which the writer works out for itself.
constexpr uint16_t kComparedProperties[] = {
    0x0017, 0x001A, 0x0036, 0x0037, 0x0039, 0x0042, 0x004F, 0x0050, 0x0064, 0x0065, 0x0070,
    0x0071, 0x007D, 0x0C1A, 0x0C1E, 0x0C1F, 0x0E02, 0x0E03, 0x0E04, 0x0E06, 0x0E07, 0x1000,
    0x1009, 0x1035, 0x1039, 0x1042, 0x1090, 0x1091, 0x1095, 0x3007, 0x3008, 0x5D01, 0x5D02};

using Fields = std::map<std::string, std::string>;

std::string ValueText(const ndb::PropertyContext& properties, uint16_t id) {
  if (auto text = properties.String(id)) return "s:" + *text;
  if (auto number = properties.Integer32(id)) return "i:" + std::to_string(*number);
  if (auto number = properties.Integer64(id)) return "t:" + std::to_string(*number);
  if (auto blocks = properties.BinaryBlocks(id)) {
    std::string bytes = "b:";
    for (const ndb::Bytes& block : *blocks) bytes.append(block.begin(), block.end());
    return bytes;
  }
  return "-";
}

// Every compared field of a message and of the messages attached to it, by subject.
void CollectFields(const ndb::MessageObject& message, std::map<std::string, Fields>& found) {
  const ndb::PropertyContext& properties = message.Properties();
  Fields fields;
  for (uint16_t id : kComparedProperties) fields[std::to_string(id)] = ValueText(properties, id);
  const ndb::MessageBodies bodies = message.Bodies();
  fields["html"] = bodies.html;
  fields["read"] = std::to_string(properties.Integer32(0x0E07).value_or(0) & 1);
  int row = 0;
  for (const ndb::RecipientRow& recipient : message.Recipients(true)) {
    fields["recipient" + std::to_string(row++)] = recipient.name + "|" + recipient.addressType + "|" +
                                                  recipient.emailAddress + "|" + recipient.smtpAddress + "|" +
                                                  std::to_string(recipient.type.value_or(0)) + "|" +
                                                  recipient.displayName;
  }
  row = 0;
  for (const ndb::AttachmentSummary& attachment : message.Attachments()) {
    fields["attachment" + std::to_string(row++)] = std::to_string(attachment.method.value_or(0)) + "|" +
                                                   std::to_string(attachment.renderingPosition.value_or(0)) + "|" +
                                                   attachment.longFileName;
    if (attachment.IsAttachedMessage()) CollectFields(message.AttachedMessage(attachment), found);
  }
  found[message.RowFields().subject] = std::move(fields);
}

std::map<std::string, Fields> EmailFields(const fs::path& mailbox) {
  std::string error;
  std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(mailbox, error);
  EXPECT_NE(file, nullptr) << error;
  std::map<std::string, Fields> found;
  if (!file) return found;
  for (const ndb::NodeEntry& node : file->Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage) continue;
    const ndb::MessageObject message(*file, node);
    if (ndb::ClassifyMessageClass(message.RowFields().messageClass) == ndb::MessageKind::kOther) continue;
    CollectFields(message, found);
  }
  return found;
}

// The files pffexport writes for a message (attached messages' included), by their path below
// the message's export folder; the message size line aside.
std::map<std::string, std::string> ExportedFiles(const fs::path& folder) {
  static const std::regex sizeLine("(^|\n)Size:[^\n]*\n");
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), folder).string()] =
        std::regex_replace(testsupport::ReadFileBytes(entry.path()), sizeLine, "$1");
  }
  return files;
}

std::map<std::string, std::map<std::string, std::string>> ExportedMails(const fs::path& mailbox,
                                                                         const fs::path& scratch) {
  fs::create_directories(scratch);
  const auto reference = testsupport::ReadWithPffexport(mailbox, scratch, false);
  EXPECT_TRUE(reference) << "pffexport is missing or failed on " << mailbox;
  std::map<std::string, std::map<std::string, std::string>> mails;
  if (reference) {
    for (const testsupport::ReferenceMail& mail : reference->mails) mails[mail.subject] = ExportedFiles(mail.exportFolder);
  }
  return mails;
}

class OstToPstFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = runtime_.path() / "source.pst";
    output_ = runtime_.path() / "converted.pst";
    testsupport::WriteShapedEmailMailbox(source_);
    const fs::path writer = PST_WRITER_TOOL;
    ASSERT_TRUE(brantic::ConvertOstToPst(source_, output_, writer, writer.parent_path() / "seed_empty.pst", 0, true,
                                         nullptr, &leftOut_))
        << GetLastEngineError();
  }

  testsupport::ScratchRuntimeFolder runtime_;
  fs::path source_;
  fs::path output_;
  brantic::LeftOutItems leftOut_;
};

TEST_F(OstToPstFieldsTest, SaysHowManyItemsOfEachKindWereLeftOut) {
  EXPECT_EQ(leftOut_.appointments, 1);
  EXPECT_EQ(leftOut_.Total(), 1);
}

TEST_F(OstToPstFieldsTest, EveryFieldReadsBackEqualThroughOurReader) {
  std::map<std::string, Fields> expected = EmailFields(source_);
  ASSERT_EQ(expected.size(), 8u);  // seven e-mails and the attached one
  // A message with only an RTF body gains the HTML or text its RTF encapsulates.
  const std::pair<const char*, const char*> gained[] = {{"rtf-html", "html"}, {"attached-rtf", "html"},
                                                        {"rtf-plain", "4096"}};
  for (const auto& [subject, field] : gained) {
    ASSERT_TRUE(expected.count(std::string("\x01\x01") + subject)) << subject;
    Fields& fields = expected[std::string("\x01\x01") + subject];
    EXPECT_EQ(fields[field], std::string(field) == "html" ? "" : "-");
    fields[field] = std::string(field) == "html" ? "<html><body><p>Newsletter text</p></body></html>"
                                                 : "s:Synchronization log\r\nline two\r\n";
  }
  const std::map<std::string, Fields> converted = EmailFields(output_);
  ASSERT_EQ(converted.size(), expected.size());
  for (const auto& [subject, fields] : expected) {
    SCOPED_TRACE(subject);
    ASSERT_TRUE(converted.count(subject));
    for (const auto& [name, value] : fields) EXPECT_EQ(converted.at(subject).at(name), value) << name;
    EXPECT_EQ(converted.at(subject).size(), fields.size());
  }
}

TEST_F(OstToPstFieldsTest, PffexportWritesTheSameFilesOfEveryEmail) {
  auto expected = ExportedMails(source_, runtime_.path() / "source-export");
  const auto converted = ExportedMails(output_, runtime_.path() / "output-export");
  ASSERT_EQ(expected.size(), 8u);  // the attached message is listed too
  // pffexport writes one body, HTML before text before RTF: where the source holds only RTF, the
  // output's body file is the HTML or text that RTF holds (the RTF itself is compared above).
  const struct {
    const char* subject;
    const char* rtfFile;
    const char* shownFile;
    const char* shown;
  } kShownInstead[] = {
      {"rtf-html", "Message.rtf", "Message.html", kNewsletterHtml},
      {"attached-rtf", "Message.rtf", "Message.html", kNewsletterHtml},
      {"rtf-plain", "Message.rtf", "Message.txt", "Synchronization log\r\nline two\r\n"},
      {"carrier", "Attachments/Attachment00001/Message00001/Message.rtf",
       "Attachments/Attachment00001/Message00001/Message.html", kNewsletterHtml},
  };
  for (const auto& instead : kShownInstead) {
    ASSERT_EQ(expected[instead.subject].erase(instead.rtfFile), 1u) << instead.subject;
    expected[instead.subject][instead.shownFile] = instead.shown;
  }
  EXPECT_EQ(converted, expected);
}

}  // namespace
