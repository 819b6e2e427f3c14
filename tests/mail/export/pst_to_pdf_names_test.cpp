// PST to PDF on a mailbox whose folder names and subjects are Chinese, Japanese, accented and
// emoji, with messages whose only body is RTF and one without any body: every output format
// writes every message under its own name, and the message without a body is named in the
// result.
#include <gtest/gtest.h>

#include <map>

#include "mail/archive/pst_archive.h"
#include "mail/export/attachment_export.h"
#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"
#include "platform/text.h"
#include "tests/mail/rtf/compressed_rtf_builder.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using brantic::PdfExportOptions;
using testsupport::FileBytesBelow;

namespace {

// These strings serve both as subjects and folder names and, with an extension added, as the
// expected output file names.
const std::string kChinese = "\xe4\xbc\x9a\xe8\xae\xae\xe7\xba\xaa\xe8\xa6\x81";       // 会议纪要
const std::string kJapanese = "\xe3\x81\x8a\xe7\x9f\xa5\xe3\x82\x89\xe3\x81\x9b";      // お知らせ
const std::string kAccented = "R\xc3\xa9union \xc3\xa0 Z\xc3\xbcrich";                 // Réunion à Zürich
const std::string kEmoji = "Party \xe2\x98\x95";                                       // Party ☕
const std::string kReport = "\xe6\x8a\xa5\xe5\x91\x8a \xe2\x98\x95.txt";               // 报告 ☕.txt
const std::string kResume = "r\xc3\xa9sum\xc3\xa9.doc";                                // résumé.doc
const std::string kInbox = "\xe6\x94\xb6\xe4\xbb\xb6\xe7\xae\xb1";                     // 收件箱
const std::string kPhotos = "\xe5\x86\x99\xe7\x9c\x9f \xe2\x98\x80";                   // 写真 ☀

// The message has no body of any kind, so the tests either set one or, like "Empty", leave it
// bodiless.
pstwriter::MailMessage NamedMail(const std::string& subject) {
  pstwriter::MailMessage message;
  message.subject = subject;
  message.senderEmail = "ann@example.org";
  return message;
}

// 收件箱: 会议纪要 (RTF holding HTML), お知らせ (RTF holding text); Café: the accented subject
// (HTML, with two attachments and an attached message) and the emoji subject (an RTF
// document); 收件箱/写真 ☀: a message without any body.
pstwriter::MailFolder NonAsciiMailbox() {
  pstwriter::MailMessage chinese = NamedMail(kChinese);
  // The RTF declares code page 936 and spells the text as \'xx hex bytes, which must be decoded
  // through that code page into UTF-8. fromhtml1 marks it as encapsulated HTML, so the htmltag
  // groups must come back as the <p> tags the HTML test looks for.
  chinese.bodyRtfCompressed = testsupport::LiteralCompressedRtfProperty(
      "{\\rtf1\\ansi\\ansicpg936\\fromhtml1 {\\*\\htmltag <p>}\\'d6\\'d0\\'ce\\'c4 body{\\*\\htmltag </p>}}");
  pstwriter::MailMessage japanese = NamedMail(kJapanese);
  japanese.bodyRtfCompressed =
      testsupport::LiteralCompressedRtfProperty("{\\rtf1\\ansi\\fromtext \\uc1\\u26085?\\u26412? text\\par}");
  pstwriter::MailMessage accented = NamedMail(kAccented);
  accented.bodyHtml = "<html><body><p>accented body</p></body></html>";
  accented.attachments.resize(3);
  accented.attachments[0].fileName = kReport;
  accented.attachments[0].data = {'r', 'e', 'p'};
  accented.attachments[1].fileName = kResume;
  accented.attachments[1].data = {'c', 'v'};
  accented.attachments[2].embedded = {NamedMail(kJapanese)};
  accented.attachments[2].embedded[0].bodyPlain = "inner";
  pstwriter::MailMessage emoji = NamedMail(kEmoji);
  emoji.bodyRtfCompressed =
      testsupport::StoredRtfProperty("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}emoji \\u-10179?\\u-8675? body\\par}");
  pstwriter::MailFolder top;
  // Two top folders with the inbox holding one subfolder: 2 + 1 + 2 gives the 5 converted
  // messages. The message attached to the accented one is not counted among them.
  top.folders.resize(2);
  top.folders[0].name = kInbox;
  top.folders[0].messages = {chinese, japanese};
  top.folders[0].folders.resize(1);
  top.folders[0].folders[0].name = kPhotos;
  top.folders[0].folders[0].messages = {NamedMail("Empty")};
  top.folders[1].name = "Caf\xc3\xa9";
  top.folders[1].messages = {accented, emoji};
  return top;
}

class PstToPdfNamesTest : public ::testing::Test {
 protected:
  PstToPdfNamesTest() { pstwriter::WriteMailboxFile(mailbox_, NonAsciiMailbox(), pstwriter::StoreKeyFromSeed(322)); }

  // The body-less message is converted too, and named as the one without a body.
  void ExpectEveryMessageAndOneWithoutBody() {
    // This reflects only the last export, so it is checked after each export.
    const auto& bodiless = brantic::GetLastMessagesWithoutBody();
    ASSERT_EQ(bodiless.size(), 1u);
    EXPECT_EQ(bodiless[0].subject, "Empty");
    // folderPath is a wide string, so the UTF-8 subfolder name is widened before it is searched
    // for.
    EXPECT_NE(bodiless[0].folderPath.find(platform::Utf8ToWide(kPhotos)), std::wstring::npos);
    EXPECT_EQ(brantic::GetLastConvertedCount(), 5);
  }

  testsupport::ScratchRuntimeFolder runtime_;
  fs::path mailbox_ = runtime_.path() / "mailbox.pst";
  // The comma expression creates the folder before converter_ is built from it. That only works
  // because converterFolder_ is declared above converter_.
  fs::path converterFolder_ = (fs::create_directories(runtime_.path() / "converter"), runtime_.path() / "converter");
  testsupport::FakeConverter converter_{converterFolder_};
};

TEST_F(PstToPdfNamesTest, HtmlAndTextFilesCarryTheNamesAndTheRtfBodies) {
  PdfExportOptions options;
  options.outputFormat = brantic::kHtmlOutput;
  const fs::path html = runtime_.path() / "html";
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, html, options)) << GetLastEngineError();
  ExpectEveryMessageAndOneWithoutBody();
  std::map<std::string, std::string> byName;
  // Without flatOutput the folder tree is kept, so FileBytesBelow yields relative paths. Only
  // their file names are used as keys here.
  for (const auto& [path, bytes] : FileBytesBelow(html)) byName[fs::path(path).filename().string()] = bytes;
  ASSERT_EQ(byName.size(), 5u);
  EXPECT_NE(byName["Empty.html"].find("<b>Subject:</b> Empty"), std::string::npos);
  EXPECT_NE(byName[kChinese + ".html"].find("<p>\xe4\xb8\xad\xe6\x96\x87 body</p>"), std::string::npos);
  EXPECT_NE(byName[kJapanese + ".html"].find("\xe6\x97\xa5\xe6\x9c\xac text"), std::string::npos);
  EXPECT_NE(byName[kAccented + ".html"].find("accented body"), std::string::npos);
  EXPECT_NE(byName[kEmoji + ".html"].find("emoji \xf0\x9f\x98\x9d body"), std::string::npos);
  for (const auto& [path, bytes] : FileBytesBelow(html)) {
    // The subfolder's files also lie under the inbox path, so every file must be under one of the
    // two top folders.
    const bool inInbox = path.find(kInbox + "/") != std::string::npos;
    EXPECT_TRUE(inInbox || path.find("Caf\xc3\xa9/") != std::string::npos) << path;
  }

  options.outputFormat = brantic::kTextOutput;
  // Flat text output leaves no folder part in the keys, so bare file names look the files up
  // directly.
  options.flatOutput = true;
  const fs::path text = runtime_.path() / "text";
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, text, options)) << GetLastEngineError();
  ExpectEveryMessageAndOneWithoutBody();
  const std::map<std::string, std::string> texts = FileBytesBelow(text);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_NE(texts.at("Empty.txt").find("Subject: Empty"), std::string::npos);
  EXPECT_NE(texts.at(kChinese + ".txt").find("\xe4\xb8\xad\xe6\x96\x87 body"), std::string::npos);
  EXPECT_NE(texts.at(kEmoji + ".txt").find("emoji \xf0\x9f\x98\x9d body"), std::string::npos);
}

TEST_F(PstToPdfNamesTest, PdfPerMessageAndMerged) {
  converter_.Behave({0, true});
  PdfExportOptions options;
  options.wkhtmltopdfPath = converter_.tool();
  options.flatOutput = true;
  const fs::path each = runtime_.path() / "each";
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, each, options)) << GetLastEngineError();
  ExpectEveryMessageAndOneWithoutBody();
  std::vector<std::string> names;
  for (const auto& [path, bytes] : FileBytesBelow(each)) names.push_back(path);
  // FileBytesBelow returns a std::map, so the names come in byte order, not message order. "E" <
  // "P" < "R" < 0xE3 < 0xE4 puts Empty first and the two CJK names, whose first UTF-8 bytes are
  // 0xE3 and 0xE4, last.
  EXPECT_EQ(names, (std::vector<std::string>{"Empty.pdf", kEmoji + ".pdf", kAccented + ".pdf", kJapanese + ".pdf",
                                             kChinese + ".pdf"}));

  options.mergeIntoOne = true;
  // The merged run writes into a folder with a non-ASCII name; only the file combined.pdf is
  // expected there.
  const fs::path merged = runtime_.path() / kInbox;
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, merged, options)) << GetLastEngineError();
  EXPECT_TRUE(fs::exists(merged / "combined.pdf"));
  ASSERT_EQ(brantic::GetLastMessagesWithoutBody().size(), 1u);
}

TEST_F(PstToPdfNamesTest, AttachmentExportKeepsTheNames) {
  PstArchive archive;
  std::string error;
  ASSERT_TRUE(archive.Open(mailbox_, error, true)) << error;
  // With embedded messages exported, the attached message is written as an .eml named after its
  // subject, holding its body "inner".
  archive.exportEmbeddedMessages = true;
  std::vector<PwxFolderSelection> selections;
  for (std::size_t i = 0; i < archive.folders.size(); ++i) selections.push_back({static_cast<int32_t>(i), {}});
  const fs::path destination = runtime_.path() / ("Export " + kInbox);
  PwxExportOptions options;
  // The attachments are only 3 and 2 bytes long, yet both are expected among the exported files.
  options.skipSmall = false;
  ASSERT_TRUE(ExtractPstAttachments(archive, destination, options, selections)) << GetLastEngineError();
  std::map<std::string, std::string> byName;
  for (const auto& [path, bytes] : FileBytesBelow(destination)) {
    byName[fs::path(path).filename().string()] = bytes;
    if (path.find("attachments-report") == std::string::npos) {
      // Apart from files whose path contains "attachments-report", every path must contain "Café/"
      // without starting with it, so at least one folder level comes before it.
      EXPECT_EQ(path.rfind("Caf\xc3\xa9/", 0), std::string::npos) << path;
      EXPECT_NE(path.find("Caf\xc3\xa9/"), std::string::npos) << path;
    }
  }
  EXPECT_EQ(byName[kReport], "rep");
  EXPECT_EQ(byName[kResume], "cv");
  EXPECT_NE(byName[kJapanese + ".eml"].find("inner"), std::string::npos);
}

}  // namespace
