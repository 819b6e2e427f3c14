// PST to HTML and text of messages shaped like real mail: plain bodies holding angle brackets,
// an HTML body in Latin-1, entities, and messages without any body. Every message is written
// whole, in UTF-8, and the text output is readable text.
#include <gtest/gtest.h>

#include <map>

#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace {

// Every message shares this sender, whose name is non-ASCII UTF-8, so each output's header block
// carries non-ASCII text. Only the subject differs, and with flat output the subject becomes the
// file name, as in quoted.html or latin1.txt.
pstwriter::MailMessage ShapedMail(const std::string& subject) {
  pstwriter::MailMessage message;
  message.subject = subject;
  message.senderName = "Andr\xc3\xa9 Fran\xc3\xa7ois";
  message.senderEmail = "andre@example.org";
  return message;
}

pstwriter::MailFolder ShapedMailbox() {
  pstwriter::MailMessage quoted = ShapedMail("quoted");
  // This plain body holds angle brackets, an ampersand inside a URL and CRLF line ends. HTML
  // output must escape all of them as entities, while text output must keep them as they are and
  // turn each CRLF into LF.
  quoted.bodyPlain = "Ann <ann@x.org> wrote:\r\n> see <http://x.org/a?b=1&c=2>\r\nat BaseModel.<init>(Base.java:12)";
  pstwriter::MailMessage latin1 = ShapedMail("latin1");
  // The body declares iso-8859-1 and holds single high bytes that are not valid UTF-8. HTML output
  // must convert them to two-byte sequences and declare utf-8 in place of the old charset. Text
  // output must decode the entities, with &nbsp; becoming the two-byte no-break space, and drop
  // the script's contents.
  latin1.bodyHtml =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
      "<body><p>Gr\xfc\xdf" "e &amp; &lt;tags&gt;&nbsp;here</p><script>var x=1;</script></body></html>";
  pstwriter::MailMessage bare = ShapedMail("bare");
  // This HTML has no head and no charset, so the export must put a meta charset directly after
  // <html>; the test checks that the file starts with it.
  bare.bodyHtml = "<html><body><p>caf\xc3\xa9</p></body></html>";
  // This message has one attachment but no body, and "nothing" has neither. They are the two
  // messages Export expects to be reported without a body, yet both are still written, which keeps
  // the converted count at 5.
  pstwriter::MailMessage empty = ShapedMail("empty");
  empty.attachments.resize(1);
  empty.attachments[0].fileName = "report.pdf";
  empty.attachments[0].data = {'%', 'P', 'D', 'F'};
  pstwriter::MailFolder top;
  top.folders.resize(1);
  top.folders[0].name = "Inbox";
  top.folders[0].messages = {quoted, latin1, bare, empty, ShapedMail("nothing")};
  return top;
}

class PstToPdfBodiesTest : public ::testing::Test {
 protected:
  // The mailbox is written before each test. runtime_ is declared before mailbox_, so mailbox_ can
  // be initialised from runtime_.path() before this body runs.
  PstToPdfBodiesTest() { pstwriter::WriteMailboxFile(mailbox_, ShapedMailbox(), pstwriter::StoreKeyFromSeed(41)); }

  // The files of one export by name.
  std::map<std::string, std::string> Export(std::int32_t format, const char* folder) {
    // Flat output puts every file straight into the destination, so a directory listing that does
    // not recurse finds all of them.
    brantic::PdfExportOptions options;
    options.outputFormat = format;
    options.flatOutput = true;
    const fs::path destination = runtime_.path() / folder;
    EXPECT_TRUE(brantic::ExportPstToPdf(mailbox_, destination, options)) << GetLastEngineError();
    // The counts come from the most recent export, so they are checked right after it and again
    // for each format.
    EXPECT_EQ(brantic::GetLastConvertedCount(), 5);
    EXPECT_EQ(brantic::GetLastMessagesWithoutBody().size(), 2u);
    std::map<std::string, std::string> files;
    // The callers assert exactly 5 entries, so any stray or temporary file left in the folder
    // fails the test.
    for (const auto& entry : fs::directory_iterator(destination)) {
      files[entry.path().filename().string()] = testsupport::ReadFileBytes(entry.path());
    }
    return files;
  }

  testsupport::ScratchRuntimeFolder runtime_;
  fs::path mailbox_ = runtime_.path() / "mailbox.pst";
};

TEST_F(PstToPdfBodiesTest, HtmlKeepsPlainTextAsTextAndEveryCharset) {
  const std::map<std::string, std::string> html = Export(brantic::kHtmlOutput, "html");
  ASSERT_EQ(html.size(), 5u);
  const std::string& quoted = html.at("quoted.html");
  EXPECT_NE(quoted.find("Ann &lt;ann@x.org&gt; wrote:\r\n&gt; see &lt;http://x.org/a?b=1&amp;c=2&gt;\r\n"
                        "at BaseModel.&lt;init&gt;(Base.java:12)"),
            std::string::npos)
      << quoted;
  // The Latin-1 document is now UTF-8 and says so; the header block reads in it.
  const std::string& latin1 = html.at("latin1.html");
  EXPECT_NE(latin1.find("charset=utf-8\">"), std::string::npos) << latin1;
  EXPECT_EQ(latin1.find("iso-8859-1"), std::string::npos) << latin1;
  EXPECT_NE(latin1.find("Gr\xc3\xbc\xc3\x9f" "e"), std::string::npos) << latin1;
  EXPECT_NE(latin1.find("Andr\xc3\xa9 Fran\xc3\xa7ois"), std::string::npos) << latin1;
  // rfind with position 0 returns 0 only when the file starts with the given prefix.
  EXPECT_EQ(html.at("bare.html").rfind("<html><meta charset=\"utf-8\"><body>", 0), 0u)
      << html.at("bare.html");
  EXPECT_NE(html.at("empty.html").find("<li>report.pdf</li>"), std::string::npos) << html.at("empty.html");
  EXPECT_NE(html.at("nothing.html").find("<b>Subject:</b> nothing"), std::string::npos);
}

TEST_F(PstToPdfBodiesTest, TextIsReadableText) {
  const std::map<std::string, std::string> text = Export(brantic::kTextOutput, "text");
  ASSERT_EQ(text.size(), 5u);
  EXPECT_NE(text.at("quoted.txt").find("Ann <ann@x.org> wrote:\n> see <http://x.org/a?b=1&c=2>\n"
                                       "at BaseModel.<init>(Base.java:12)"),
            std::string::npos)
      << text.at("quoted.txt");
  const std::string& latin1 = text.at("latin1.txt");
  EXPECT_NE(latin1.find("From: Andr\xc3\xa9 Fran\xc3\xa7ois <andre@example.org>\n"), std::string::npos) << latin1;
  EXPECT_NE(latin1.find("\nSubject: latin1\n"), std::string::npos) << latin1;
  EXPECT_NE(latin1.find("Gr\xc3\xbc\xc3\x9f" "e & <tags>\xc2\xa0here"), std::string::npos) << latin1;
  EXPECT_EQ(latin1.find("var x"), std::string::npos) << latin1;
  for (const auto& [name, bytes] : text) {
    EXPECT_EQ(bytes.find("&lt;"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("&amp;"), std::string::npos) << name;
  }
  EXPECT_NE(text.at("empty.txt").find("report.pdf"), std::string::npos) << text.at("empty.txt");
}

// NUL bytes inside an HTML body reach neither the HTML nor the text of its message.
TEST(PstToPdfBodies, NulBytesOfAnHtmlBodyAreDropped) {
  testsupport::ScratchRuntimeFolder runtime;
  pstwriter::MailMessage html = ShapedMail("html");
  // The length must be passed: building the string from the literal alone would stop at the first
  // NUL byte. The 49 bytes are the whole literal without its terminator.
  html.bodyHtml = std::string("<html><body><p>html\0 with\0 NULs</p></body></html>", 49);
  pstwriter::MailFolder top;
  top.folders.resize(1);
  top.folders[0].name = "Inbox";
  top.folders[0].messages = {html};
  const fs::path mailbox = runtime.path() / "nul.pst";
  pstwriter::WriteMailboxFile(mailbox, top, pstwriter::StoreKeyFromSeed(41));
  // Each format exports into a folder named after its numeric value, so the two runs never share
  // files.
  for (const auto& [format, name] : {std::pair{brantic::kHtmlOutput, "html.html"}, std::pair{brantic::kTextOutput, "html.txt"}}) {
    brantic::PdfExportOptions options;
    options.outputFormat = format;
    options.flatOutput = true;
    const fs::path destination = runtime.path() / std::to_string(format);
    ASSERT_TRUE(brantic::ExportPstToPdf(mailbox, destination, options)) << GetLastEngineError();
    const std::string bytes = testsupport::ReadFileBytes(destination / name);
    EXPECT_EQ(bytes.find('\0'), std::string::npos) << name;
    // The two NUL bytes must be removed, not replaced by spaces, for this exact phrase to appear.
    EXPECT_NE(bytes.find("html with NULs"), std::string::npos) << name << "\n" << bytes;
  }
}

}  // namespace
