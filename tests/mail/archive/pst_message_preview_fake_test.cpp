// The preview page of each kind of body, written through the archive over a fake mailbox.
#include <gtest/gtest.h>

#include <string>

#include "mail/helpers/file_helpers.h"
#include "mail/pff/message_property_ids.h"
#include "mail/archive/html_body_charset.h"
#include "mail/archive/preview_html.h"
#include "tests/mail/rtf/compressed_rtf_builder.h"
#include "tests/mail/support/fake_archive_session.h"

namespace {

using testsupport::FakeArchiveFixture;
using testsupport::FakeMessage;
using testsupport::MakeMail;

// The fixture adds nothing to the fake archive fixture; the name only groups these tests.
class MessagePreviewBodies : public FakeArchiveFixture {};

TEST_F(MessagePreviewBodies, EachKindOfBodyGivesItsPageAndNoBodyFails) {
  struct Case {
    const char* what;
    std::string html;
    std::string plain;
    const char* pageStart;  // empty: no page is written
    const char* bodyShown;
  };
  // The whole document keeps its own html tag, with a UTF-8 meta inserted and its body wrapped in
  // a styled div, and its plain text is ignored. A fragment is wrapped in a generated doctype
  // page. Plain text is escaped, so "<" becomes "&lt;", and shown in a pre-wrap block. A message
  // with neither body gets no page.
  const Case cases[] = {
      {"whole document", "<html><body class=x>Hi</body></html>", "ignored",
       "<html><meta charset=\"utf-8\"><body class=x><div style=", "Hi</body></html>"},
      {"fragment", "<p>Hi &amp; bye</p>", "", "<!DOCTYPE html><html><head>",
       "<div><p>Hi &amp; bye</p></div></body></html>"},
      {"plain text", "", "a < b\r\nc", "<!DOCTYPE html><html><head>",
       "white-space:pre-wrap;font-family:Segoe UI,Arial,sans-serif;\">a &lt; b\r\nc</pre>"},
      {"no body", "", "", "", ""},
  };
  // Messages are pushed in case order, so after loading, `messages[i]` belongs to `cases[i]`.
  for (const Case& c : cases) {
    FakeMessage mail = MakeMail(c.what);
    mail.htmlBody = c.html;
    mail.plainBody = c.plain;
    mailbox_.folders[0].messages.push_back(mail);
  }
  ASSERT_TRUE(Open()) << error_;
  ASSERT_TRUE(archive_.LoadAllFolderMessages(0, error_)) << error_;
  ASSERT_EQ(archive_.messages.size(), std::size(cases));

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    std::filesystem::path page;
    std::filesystem::path folder;
    const bool written = archive_.WriteMessagePreview(archive_.messages[i], page, folder, error_);
    if (std::string(c.pageStart).empty()) {
      EXPECT_FALSE(written);
      EXPECT_EQ(error_, "Message has no HTML or plain text body.");
      EXPECT_TRUE(page.empty());
      continue;
    }
    ASSERT_TRUE(written) << error_;
    // The page always lies directly in the returned folder.
    EXPECT_EQ(page, folder / "preview.html");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(page, bytes));
    // The page must match the builder byte for byte. An HTML body first goes through the UTF-8
    // conversion with code page 0, and a plain body goes in as it is.
    EXPECT_EQ(bytes, c.html.empty()
                         ? BuildPreviewHtml(archive_.messages[i], c.plain, PreviewBodyKind::kPlainText)
                         : BuildPreviewHtml(archive_.messages[i], HtmlBodyAsUtf8(c.html, 0), PreviewBodyKind::kHtml));
    // An `rfind` from position 0 only matches at the start, so this is a starts-with check.
    EXPECT_EQ(bytes.rfind(c.pageStart, 0), 0u) << bytes;
    EXPECT_NE(bytes.find("<b>Subject:</b> " + std::string(c.what)), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(c.bodyShown), std::string::npos) << bytes;
  }
}

TEST_F(MessagePreviewBodies, AMessageWithOnlyAnRtfBodyShowsWhatItHolds) {
  struct Case {
    const char* what;
    std::string rtfProperty;
    const char* body;  // empty: the message has no body
    PreviewBodyKind kind = PreviewBodyKind::kPlainText;
  };
  // The compressed contents end with a NUL byte; the text ends at the document's closing brace.
  const std::string endsWithNul = testsupport::LiteralCompressedRtfProperty(
      "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}caf\\'e9{\\*\\htmltag </p>}}xx");
  // The assertion makes sure the builder kept the trailing NUL, so the first case really covers
  // contents ending in NUL. The "xx" after the closing brace must not reach the page.
  ASSERT_EQ(endsWithNul.back(), '\0');
  // HTML encapsulated in RTF is shown as HTML, with the \'e9 escape turned into UTF-8.
  // Encapsulated text is shown as plain text, with \par giving CRLF. An ordinary RTF document
  // loses its font table. Contents that are not compressed give no body at all.
  const Case cases[] = {
      {"encapsulated html", endsWithNul, "<p>caf\xc3\xa9</p>", PreviewBodyKind::kHtml},
      {"encapsulated text", testsupport::StoredRtfProperty("{\\rtf1\\ansi\\fromtext Hi\\par}"), "Hi\r\n"},
      {"rtf document", testsupport::StoredRtfProperty("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Dear Bob\\par}"),
       "Dear Bob"},
      {"damaged rtf", "{\\rtf1 not compressed}", ""},
  };
  for (const Case& c : cases) {
    FakeMessage mail = MakeMail(c.what);
    // The compressed RTF property is the message's only body.
    mail.binaries[brantic::kPropertyRtfCompressed] = c.rtfProperty;
    mailbox_.folders[0].messages.push_back(mail);
  }
  ASSERT_TRUE(Open()) << error_;
  ASSERT_TRUE(archive_.LoadAllFolderMessages(0, error_)) << error_;
  ASSERT_EQ(archive_.messages.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    std::filesystem::path page;
    std::filesystem::path folder;
    const bool written = archive_.WriteMessagePreview(archive_.messages[i], page, folder, error_);
    if (std::string(cases[i].body).empty()) {
      EXPECT_FALSE(written);
      EXPECT_EQ(error_, "Message has no HTML or plain text body.");
      continue;
    }
    ASSERT_TRUE(written) << error_;
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(page, bytes));
    EXPECT_EQ(bytes, BuildPreviewHtml(archive_.messages[i], cases[i].body, cases[i].kind));
  }
}

TEST_F(MessagePreviewBodies, TwoArchivesInOneProcessNeverShareAPreviewFolder) {
  FakeMessage mail = MakeMail("shown twice");
  mail.htmlBody = "<p>page</p>";
  mailbox_.folders[0].messages = {mail};
  ASSERT_TRUE(Open()) << error_;
  PstArchive second;
  // The second archive opens the very file the fixture wrote.
  ASSERT_TRUE(second.Open(scratch() / "mailbox.pst", error_, true)) << error_;
  ASSERT_TRUE(archive_.LoadAllFolderMessages(0, error_)) << error_;
  ASSERT_TRUE(second.LoadAllFolderMessages(0, error_)) << error_;

  std::filesystem::path page;
  std::filesystem::path firstFolder;
  std::filesystem::path secondFolder;
  ASSERT_TRUE(archive_.WriteMessagePreview(archive_.messages[0], page, firstFolder, error_));
  ASSERT_TRUE(second.WriteMessagePreview(second.messages[0], page, secondFolder, error_));
  // The two folders differ but share one parent, so the folder name alone keeps the archives
  // apart.
  EXPECT_NE(firstFolder, secondFolder);
  EXPECT_EQ(firstFolder.parent_path(), secondFolder.parent_path());
  EXPECT_TRUE(std::filesystem::exists(firstFolder / "preview.html"));
  second.Close();
}

}  // namespace
