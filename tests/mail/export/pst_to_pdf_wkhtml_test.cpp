// PST to PDF of a fixture mailbox with the real converter: one PDF per message and one merged
// PDF, every message present.
#include <gtest/gtest.h>

#include "mail/archive/pst_archive.h"
#include "mail/export/pst_to_pdf.h"
#include "mail/helpers/wkhtmltopdf_lookup.h"
#include "mail/log/engine_error.h"
#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/pdf_text.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using testsupport::LongWord;
using testsupport::PdfTextWithoutBlanks;

namespace {

const fs::path kMailbox = fs::path(TAMBLET_FIXTURE_DIR) / "pstextractortestpdf@outlook.com.ost";

std::string Run(const std::string& tool, std::vector<std::string> arguments) {
  platform::ProcessRequest run;
  run.program = platform::FindTool(tool);
  run.arguments = std::move(arguments);
  const platform::ProcessResult result = platform::RunProcess(run);
  EXPECT_TRUE(result.Succeeded()) << tool;
  return result.output.text;
}

int PageCount(const fs::path& pdf) {
  const std::string info = Run("pdfinfo", {pdf.string()});
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

std::string PdfText(const fs::path& pdf) { return Run("pdftotext", {pdf.string(), "-"}); }

std::vector<std::string> Subjects() {
  PstArchive archive;
  std::string error;
  EXPECT_TRUE(archive.Open(kMailbox, error, false)) << error;
  std::vector<std::string> subjects;
  for (const auto& message : archive.messages) subjects.push_back(message.subject);
  return subjects;
}

TEST(PstToPdfConverter, EveryMessagePerFileAndMerged) {
  testsupport::ScratchRuntimeFolder runtime;
  const std::vector<std::string> subjects = Subjects();
  ASSERT_EQ(subjects.size(), 2u);
  brantic::PdfExportOptions options;
  options.flatOutput = true;
  const fs::path each = runtime.path() / "each";
  ASSERT_TRUE(brantic::ExportPstToPdf(kMailbox, each, options)) << GetLastEngineError();
  EXPECT_EQ(brantic::GetLastConvertedCount(), 2);
  std::string allText;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(each)) {
    EXPECT_GE(PageCount(entry.path()), 1) << entry.path();
    allText += PdfText(entry.path());
    ++files;
  }
  EXPECT_EQ(files, 2);
  // The welcome letter's text uses a web font from a remote address: its words are all drawn
  // (some 160 different ones; 21, its header's, while the font was pending).
  EXPECT_GT(testsupport::PdfWords(each / "Welcome to your new Outlook.com account.pdf").size(), 150u);
  options.mergeIntoOne = true;
  const fs::path merged = runtime.path() / "merged";
  ASSERT_TRUE(brantic::ExportPstToPdf(kMailbox, merged, options)) << GetLastEngineError();
  const std::string mergedText = PdfText(merged / "combined.pdf");
  EXPECT_GE(PageCount(merged / "combined.pdf"), 2);
  EXPECT_GT(testsupport::PdfWords(merged / "combined.pdf").size(), 150u);
  for (const std::string& subject : subjects) {
    EXPECT_NE(allText.find(subject), std::string::npos) << subject;
    EXPECT_NE(mergedText.find(subject), std::string::npos) << subject;
  }
}

// Writes a mailbox of the messages in an Inbox and exports it to one PDF per message.
bool ExportInboxToPdf(const std::vector<pstwriter::MailMessage>& messages, const fs::path& mailbox,
                      const fs::path& output) {
  pstwriter::MailFolder top;
  top.folders.resize(1);
  top.folders[0].name = "Inbox";
  top.folders[0].messages = messages;
  pstwriter::WriteMailboxFile(mailbox, top, pstwriter::StoreKeyFromSeed(41));
  brantic::PdfExportOptions options;
  options.flatOutput = true;
  return brantic::ExportPstToPdf(mailbox, output, options);
}

// A Latin-1 HTML body under a non-ASCII sender and a Japanese plain body: the PDFs' text
// gives both as written.
TEST(PstToPdfConverter, EveryCharsetReadsBackFromThePdf) {
  testsupport::ScratchRuntimeFolder runtime;
  pstwriter::MailMessage latin1;
  latin1.subject = "latin1";
  latin1.senderName = "Andr\xc3\xa9";
  latin1.bodyHtml = "<html><head><meta charset=\"iso-8859-1\"></head><body><p>Gr\xfc\xdf" "e</p></body></html>";
  pstwriter::MailMessage japanese;
  japanese.subject = "japanese";
  japanese.bodyPlain = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e <init>\r\n\xe9\xab\x98\xe3\x81\x84";  // 日本語, 高い
  const fs::path output = runtime.path() / "pdf";
  ASSERT_TRUE(ExportInboxToPdf({latin1, japanese}, runtime.path() / "charsets.pst", output)) << GetLastEngineError();
  const std::string latin1Text = PdfText(output / "latin1.pdf");
  EXPECT_NE(latin1Text.find("Andr\xc3\xa9"), std::string::npos) << latin1Text;
  EXPECT_NE(latin1Text.find("Gr\xc3\xbc\xc3\x9f" "e"), std::string::npos) << latin1Text;
  const std::string japaneseText = PdfText(output / "japanese.pdf");
  EXPECT_NE(japaneseText.find("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e <init>\n\xe9\xab\x98\xe3\x81\x84"),
            std::string::npos)
      << japaneseText;
}

// Words far longer than a line, in a paragraph, a table cell, a link and a plain body, are
// wrapped: every character reaches the PDF's text.
TEST(PstToPdfConverter, ALongWordIsNeverCut) {
  testsupport::ScratchRuntimeFolder runtime;
  const std::string paragraph = LongWord(4112, 'P');
  const std::string cell = LongWord(900, 'T');
  const std::string url = "https://example.org/" + LongWord(600, 'U');
  const std::string plainWord = LongWord(4112, 'Q');
  pstwriter::MailMessage html;
  html.subject = "html";
  html.bodyHtml = "<html><body><p>" + paragraph + "</p><table><tr><td>" + cell + "</td></tr><tr><td>a few short words</td>" +
                  "</tr></table><p><a href=\"" + url + "\">" + url + "</a></p></body></html>";
  pstwriter::MailMessage plain;
  plain.subject = "plain";
  plain.bodyPlain = plainWord;
  const fs::path output = runtime.path() / "pdf";
  ASSERT_TRUE(ExportInboxToPdf({html, plain}, runtime.path() / "long.pst", output)) << GetLastEngineError();
  const std::string htmlText = PdfTextWithoutBlanks(output / "html.pdf");
  for (const std::string& word : {paragraph, cell, url}) {
    EXPECT_NE(htmlText.find(word), std::string::npos) << word.substr(0, 20) << " is cut";
  }
  EXPECT_NE(PdfTextWithoutBlanks(output / "plain.pdf").find(plainWord), std::string::npos);
}

// Lines that the body's styles keep on one line are wrapped, in a message's own PDF and in
// the merged one.
TEST(PstToPdfConverter, TextKeptOnOneLineIsWrappedNotCut) {
  testsupport::ScratchRuntimeFolder runtime;
  pstwriter::MailMessage wide;
  wide.subject = "wide";
  wide.bodyHtml = "<html><body>" + testsupport::UnwrappedLinesHtml() + "</body></html>";
  const fs::path output = runtime.path() / "pdf";
  ASSERT_TRUE(ExportInboxToPdf({wide}, runtime.path() / "wide.pst", output)) << GetLastEngineError();
  EXPECT_EQ(testsupport::MissingWideLines(PdfTextWithoutBlanks(output / "wide.pdf")), "");
  brantic::PdfExportOptions options;
  options.mergeIntoOne = true;
  const fs::path merged = runtime.path() / "merged";
  ASSERT_TRUE(brantic::ExportPstToPdf(runtime.path() / "wide.pst", merged, options)) << GetLastEngineError();
  EXPECT_EQ(testsupport::MissingWideLines(PdfTextWithoutBlanks(merged / "combined.pdf")), "");
}

// Layouts wider than the page by their fixed widths keep their words in the PDF.
TEST(PstToPdfConverter, WideLayoutsKeepTheirWords) {
  testsupport::ScratchRuntimeFolder runtime;
  std::vector<pstwriter::MailMessage> messages;
  for (const testsupport::WideLayoutPage& page : testsupport::WideLayoutPages()) {
    pstwriter::MailMessage message;
    message.subject = page.name;
    message.bodyHtml = "<html><body>" + page.body + "</body></html>";
    messages.push_back(message);
  }
  const fs::path output = runtime.path() / "pdf";
  ASSERT_TRUE(ExportInboxToPdf(messages, runtime.path() / "wide.pst", output)) << GetLastEngineError();
  for (const testsupport::WideLayoutPage& page : testsupport::WideLayoutPages()) {
    const double kept = testsupport::KeptWordShare(page.text, testsupport::PdfWords(output / (page.name + ".pdf")));
    EXPECT_GE(kept, 0.97) << page.name;
  }
}

// A body whose words use a web font from a remote address, listed after local sources that
// this machine does not have: the converter prints the page at once, so a font still pending
// would draw the words as nothing. Every word is in the message's PDF and in the merged one
// (which takes the bodies of the pages, so the style sheet is in the body).
TEST(PstToPdfConverter, ARemoteWebFontCostsNoWord) {
  testsupport::ScratchRuntimeFolder runtime;
  const std::string words = testsupport::NumberedWords('w', 120);
  pstwriter::MailMessage letter;
  letter.subject = "font";
  letter.bodyHtml =
      "<html><body><style>@font-face{font-family:'Letter Face';src:local('Letter Face'),local(LetterFace-Regular),"
      "url('https://fonts.example/letter.woff') format('woff'),url('https://fonts.example/letter.ttf') "
      "format('truetype')}p{font-family:'Letter Face',Arial,sans-serif}</style><p>" +
      words + "</p><p style=\"font-family:'Letter Face'\">" + testsupport::NumberedWords('x', 20) + "</p></body></html>";
  const fs::path mailbox = runtime.path() / "font.pst";
  const fs::path output = runtime.path() / "pdf";
  ASSERT_TRUE(ExportInboxToPdf({letter}, mailbox, output)) << GetLastEngineError();
  const std::string all = words + " " + testsupport::NumberedWords('x', 20);
  EXPECT_EQ(testsupport::KeptWordShare(all, testsupport::PdfWords(output / "font.pdf")), 1.0);
  brantic::PdfExportOptions options;
  options.mergeIntoOne = true;
  const fs::path merged = runtime.path() / "merged";
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox, merged, options)) << GetLastEngineError();
  EXPECT_EQ(testsupport::KeptWordShare(all, testsupport::PdfWords(merged / "combined.pdf")), 1.0);
}

}  // namespace
