// PST to text, HTML and PDF and the attachment export through libpff, on a mailbox whose
// subjects, names, bodies, attachment names and folder name hold characters beyond U+FFFF
// (stored as UTF-16 surrogate pairs) or a right-to-left override: the characters come out as stored, and
// no override reaches a page or a file name.
#include <gtest/gtest.h>

#include <map>

#include "mail/archive/pst_archive.h"
#include "mail/export/attachment_export.h"
#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"
#include "mail/mime/encoded_words.h"
#include "platform/text.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using brantic::PdfExportOptions;
using testsupport::FileBytesBelow;

namespace {

const std::string kParty = "\xF0\x9F\x8E\x89";    // U+1F389
const std::string kGrin = "\xF0\x9F\x98\x80";     // U+1F600
const std::string kOverride = "\xE2\x80\xAE";     // U+202E
// What libpff's own UTF-8 makes of the two: U+1EF8A and U+1F201.
const std::string kGarbledParty = "\xF0\x9E\xBE\x8A";
const std::string kGarbledGrin = "\xF0\x9F\x88\x81";

const std::string kFolder = "F\xC3\xAAte " + kParty;
const std::string kPartySubject = "Party " + kParty + " time " + kGrin;
const std::string kInvoiceSubject = "Invoice " + kOverride + "fdp.exe";
const std::string kGreeting = "Gr\xC3\xBC\xC3\x9F" "e";

pstwriter::MailMessage Mail(const std::string& subject, const std::string& sender, const std::string& recipient) {
  pstwriter::MailMessage message;
  message.subject = subject;
  message.senderName = sender;
  message.senderEmail = "sender@example.org";
  message.recipients = {{recipient, "to@example.org"}};
  message.bodyPlain = "body " + kParty;
  return message;
}

pstwriter::MailAttachment NamedAttachment(const std::string& name, const std::string& bytes) {
  pstwriter::MailAttachment attachment;
  attachment.fileName = name;
  attachment.data.assign(bytes.begin(), bytes.end());
  return attachment;
}

pstwriter::MailAttachment AttachedMessage(pstwriter::MailMessage message) {
  pstwriter::MailAttachment attachment;
  attachment.embedded = {std::move(message)};
  return attachment;
}

// One folder: the party message, with an attachment and an attached message whose texts hold
// the same characters, and the invoice, without a body, whose subject, attachment and
// attached message hold the override; and a greeting whose strings are 8-bit.
pstwriter::MailFolder TextMailbox() {
  pstwriter::MailMessage party = Mail(kPartySubject, "Ann " + kParty, "Bob " + kGrin);
  party.attachments = {NamedAttachment("pic " + kParty + ".txt", "pic"),
                       AttachedMessage(Mail("Inner " + kGrin, "Cy " + kParty, "Di " + kGrin))};
  pstwriter::MailMessage invoice = Mail(kInvoiceSubject, "Eve", "Fay");
  invoice.bodyPlain.clear();  // its page lists the attachments
  invoice.attachments = {NamedAttachment("photo" + kOverride + "gpj.exe", "exe"),
                         AttachedMessage(Mail("Inner " + kOverride + "fdp.exe", "Gil", "Hal"))};
  pstwriter::MailMessage greeting = Mail(kGreeting, "J\xC3\xB6rg", "Z\xC3\xBC" "rich");
  greeting.codePage = 1252;  // 8-bit strings, which libpff decodes
  greeting.bodyPlain = "body";
  pstwriter::MailFolder top;
  top.folders.resize(1);
  top.folders[0].name = kFolder;
  top.folders[0].messages = {party, invoice, greeting};
  return top;
}

// The header block of a written message, unfolded, its encoded words decoded.
std::string DecodedHeaders(const std::string& eml) {
  std::string headers = eml.substr(0, eml.find("\r\n\r\n"));
  for (std::size_t fold; (fold = headers.find("\r\n ")) != std::string::npos;) headers.replace(fold, 3, " ");
  return brantic::DecodeHeaderText(headers);
}

// No garbled character and no override in any name or text below the folder.
void ExpectNoGarbledTextOrOverride(const std::map<std::string, std::string>& files) {
  for (const auto& [path, bytes] : files) {
    for (const std::string& wrong : {kGarbledParty, kGarbledGrin, kOverride}) {
      EXPECT_EQ(path.find(wrong), std::string::npos) << path;
      EXPECT_EQ(bytes.find(wrong), std::string::npos) << path << ": " << bytes;
    }
  }
}

class PstToPdfTextTest : public ::testing::Test {
 protected:
  PstToPdfTextTest() { pstwriter::WriteMailboxFile(mailbox_, TextMailbox(), pstwriter::StoreKeyFromSeed(78)); }

  // Exports in the format into a new folder and gives every file below it.
  std::map<std::string, std::string> Export(std::int32_t format, const std::string& folderName) {
    PdfExportOptions options;
    options.outputFormat = format;
    options.wkhtmltopdfPath = converter_.tool();
    const fs::path destination = runtime_.path() / folderName;
    EXPECT_TRUE(brantic::ExportPstToPdf(mailbox_, destination, options)) << GetLastEngineError();
    ExpectNoGarbledTextOrOverride(FileBytesBelow(destination));
    return FileBytesBelow(destination / "(folder)" / "Top of Personal Folders");
  }

  testsupport::ScratchRuntimeFolder runtime_;
  fs::path mailbox_ = runtime_.path() / "mailbox.pst";
  fs::path converterFolder_ = (fs::create_directories(runtime_.path() / "converter"), runtime_.path() / "converter");
  testsupport::FakeConverter converter_{converterFolder_};
};

TEST_F(PstToPdfTextTest, PagesAndTheirNamesKeepTheCharactersAndLoseTheOverride) {
  const std::string partyPath = kFolder + "/" + kPartySubject;
  const std::string invoicePath = kFolder + "/Invoice fdp.exe";
  const std::map<std::string, std::string> texts = Export(brantic::kTextOutput, "text");
  ASSERT_EQ(texts.size(), 3u);
  const std::string& party = texts.at(partyPath + ".txt");
  EXPECT_NE(party.find("Subject: " + kPartySubject), std::string::npos) << party;
  EXPECT_NE(party.find("From: Ann " + kParty), std::string::npos) << party;
  EXPECT_NE(party.find("To: Bob " + kGrin), std::string::npos) << party;
  EXPECT_NE(party.find("body " + kParty), std::string::npos) << party;
  const std::string& invoice = texts.at(invoicePath + ".txt");
  EXPECT_NE(invoice.find("Subject: Invoice fdp.exe"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("photogpj.exe"), std::string::npos) << invoice;
  const std::string& greeting = texts.at(kFolder + "/" + kGreeting + ".txt");
  EXPECT_NE(greeting.find("From: J\xC3\xB6rg"), std::string::npos) << greeting;
  EXPECT_NE(greeting.find("Subject: " + kGreeting), std::string::npos) << greeting;

  const std::map<std::string, std::string> pages = Export(brantic::kHtmlOutput, "html");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(pages.at(partyPath + ".html").find("<title>" + kPartySubject + "</title>"), std::string::npos);
  EXPECT_NE(pages.at(invoicePath + ".html").find("<title>Invoice fdp.exe</title>"), std::string::npos);

  converter_.Behave({0, true});
  const std::map<std::string, std::string> pdfs = Export(brantic::kPdfOutput, "pdf");
  EXPECT_EQ(pdfs.size(), 3u);
  EXPECT_TRUE(pdfs.contains(partyPath + ".pdf"));
  EXPECT_TRUE(pdfs.contains(invoicePath + ".pdf"));
}

TEST_F(PstToPdfTextTest, TheFolderListAndTheAttachmentExportKeepTheCharacters) {
  PstArchive archive;
  std::string error;
  ASSERT_TRUE(archive.Open(mailbox_, error, true)) << error;
  bool folderListed = false;
  for (const PstFolderInfo& folder : archive.folders) folderListed |= folder.name == platform::Utf8ToWide(kFolder);
  EXPECT_TRUE(folderListed);

  archive.exportEmbeddedMessages = true;
  std::vector<PwxFolderSelection> selections;
  for (std::size_t i = 0; i < archive.folders.size(); ++i) selections.push_back({static_cast<int32_t>(i), {}});
  const fs::path destination = runtime_.path() / "export";
  PwxExportOptions options;
  options.skipSmall = false;
  ASSERT_TRUE(ExtractPstAttachments(archive, destination, options, selections)) << GetLastEngineError();
  std::map<std::string, std::string> byName;
  for (const auto& [path, bytes] : FileBytesBelow(destination)) {
    if (path.find("attachments-report") == std::string::npos) {
      EXPECT_NE(path.find(kFolder + "/"), std::string::npos) << path;
      byName[fs::path(path).filename().string()] = bytes;
    }
  }
  EXPECT_EQ(byName["pic " + kParty + ".txt"], "pic");
  EXPECT_EQ(byName["photogpj.exe"], "exe");
  const std::string inner = DecodedHeaders(byName["Inner " + kGrin + ".eml"]);
  EXPECT_NE(inner.find("Subject: Inner " + kGrin), std::string::npos) << inner;
  EXPECT_NE(inner.find("From: Cy " + kParty), std::string::npos) << inner;
  EXPECT_NE(inner.find("To: Di " + kGrin), std::string::npos) << inner;
  EXPECT_NE(DecodedHeaders(byName["Inner fdp.exe.eml"]).find("Subject: Inner " + kOverride + "fdp.exe"),
            std::string::npos)
      << "the attached message keeps its subject as stored";
  EXPECT_EQ(byName.size(), 4u);
}

}  // namespace
