/*
 * Tests for how ReadEmlText chooses a road (clean, repaired, stripped, tolerant) for each message
 * while filling EmlContent the same way on every road. Alongside these are tests for header text
 * formatting (dates in their own zone, mailboxes, subjects, long fields cut for display), LoadEml
 * error texts, the removal of bidirectional override characters from converted HTML and text, and
 * DeleteTempFolder. The EmlFiles fixture writes inputs into a ScratchFolder that belongs to each
 * test, and the later conversions read and write there.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "emlconv/eml_convert.h"
#include "emlconv/eml_loading.h"
#include "emlconv/address_repair.h"
#include "emlconv/eml_reading.h"
#include "emlconv/header_cut.h"
#include "emlconv/header_texts.h"
#include "emlconv/letter_render.h"
#include "emlconv/temp_folder.h"
#include "platform/text.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {
using namespace quillfen;
namespace fs = std::filesystem;

// EXPECT_TRUE rather than ASSERT, so a failed read still returns a default EmlContent and the
// caller's expectations then show what is missing.
EmlContent Read(const std::string& text) {
  EmlContent content;
  EXPECT_TRUE(ReadEmlText(text, content));
  return content;
}

// A shared nested multipart body: an alternative part with quoted-printable plain text in a
// single-byte charset and a UTF-8 HTML part, then a base64 attachment, then a part named only
// through an encoded word in its Content-Type name parameter. Both of the last two count as
// attachments.
const char kMultipartBody[] =
    "Content-Type: multipart/mixed; boundary=\"outer\"\n\n"
    "--outer\nContent-Type: multipart/alternative; boundary=\"inner\"\n\n"
    "--inner\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\ncaf=E9\n"
    "--inner\nContent-Type: text/html; charset=utf-8\n\n<p>caf\xC3\xA9</p>\n--inner--\n"
    "--outer\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=\"report.pdf\"\n"
    "Content-Transfer-Encoding: base64\n\nJVBERi0=\n"
    "--outer\nContent-Type: text/plain; name=\"=?utf-8?B?4oKsLnR4dA==?=\"\n\nnotes\n--outer--\n";

TEST(EmlRoads, CleanMessageTakesTheLibraryRoad) {
  const EmlContent content = Read(std::string("From: =?utf-8?q?=C3=89lise?= <e@x.org>\nTo: a@x.org, Team: b@x.org;\n"
                                              "Cc: c@x.org\nSubject: =?iso-8859-1?q?caf=E9?=\n"
                                              "Date: Tue, 1 Apr 2025 10:00:00 +0200\nMessage-ID: <m@x>\n") +
                                  kMultipartBody);
  EXPECT_EQ(content.road, EmlRoad::kClean);
  EXPECT_EQ(content.from, "\xC3\x89lise <e@x.org>");
  EXPECT_EQ(content.to, "<a@x.org>, Team: <b@x.org>;");  // group members are listed under its name
  EXPECT_EQ(content.cc, "<c@x.org>");
  EXPECT_EQ(content.subject, "caf\xC3\xA9");
  // The date is normalised, with the day padded to two digits.
  EXPECT_EQ(content.date, "Tue, 01 Apr 2025 10:00:00 +0200");
  EXPECT_EQ(content.plain, "caf\xC3\xA9");  // converted from its declared charset
  EXPECT_EQ(content.html, "<p>caf\xC3\xA9</p>");
  EXPECT_EQ(content.attachmentNames, (std::vector<std::string>{"report.pdf", "\xE2\x82\xAC.txt"}));
}

TEST(EmlRoads, RepairableMessageTakesTheRepairRoad) {
  // The bare-name From, the Message-ID without brackets and the apostrophe boundary each keep this
  // message off the clean road, and the repaired text then reads.
  const EmlContent content =
      Read("From: Ann Smith\nMessage-ID: not-an-id\nX-Tracking: keep me\nSubject: hello\n"
           "Content-Type: multipart/mixed; boundary=\"it's\"\n\n--it's\nContent-Type: text/plain\n\nbody text\n"
           "--it's\nContent-Disposition: attachment; filename=a.bin\n\nx\n--it's--\n");
  EXPECT_EQ(content.road, EmlRoad::kRepaired);
  EXPECT_EQ(content.from, "Ann Smith");  // the placeholder address is never shown
  EXPECT_EQ(content.subject, "hello");
  EXPECT_EQ(content.plain, "body text");
  EXPECT_EQ(content.attachmentNames, std::vector<std::string>{"a.bin"});
}

TEST(EmlRoads, MessageOnlyTheStripHelpsTakesTheStripRoad) {
  std::string text = "From: a@b.c\nSubject: plain\n";
  // A message whose only oddity is 1200 Received fields is expected to end on the strip road,
  // which removes them. The plain text keeps its trailing newline here.
  for (int i = 0; i < 1200; ++i) text += "Received: hop " + std::to_string(i) + "\n";
  const EmlContent content = Read(text + "\nbody\n");
  EXPECT_EQ(content.road, EmlRoad::kStripped);
  EXPECT_EQ(content.from, "<a@b.c>");
  EXPECT_EQ(content.subject, "plain");
  EXPECT_EQ(content.plain, "body\n");
}

TEST(EmlRoads, MessageNeitherHelpsFallsToTheTolerantReader) {
  // The raw 8-bit Subject and the unparsable Date make every library road fail. The tolerant
  // reader still turns the subject bytes into UTF-8 and shows the date text as written.
  const EmlContent content = Read(std::string("From: Ann <ann@x.org>\nSubject: r\xE9sum\xE9\nDate: sometime\n") + kMultipartBody);
  EXPECT_EQ(content.road, EmlRoad::kTolerant);
  EXPECT_EQ(content.libraryError, "Unencoded 8-bit text in the Subject header. (repair and strip both failed)");
  EXPECT_EQ(content.from, "Ann <ann@x.org>");
  EXPECT_EQ(content.subject, "r\xC3\xA9sum\xC3\xA9");
  EXPECT_EQ(content.date, "sometime");
  EXPECT_EQ(content.html, "<p>caf\xC3\xA9</p>");
  EXPECT_EQ(content.attachmentNames, (std::vector<std::string>{"report.pdf", "\xE2\x82\xAC.txt"}));
}

TEST(HeaderTexts, DatesInTheirOwnZone) {
  // An EmlDate holds seconds plus an offset in seconds and is shown in its own zone. 1743494400 +
  // 7200 gives 10:00 +0200. For the second case, 1743494400 + 27000 - 19800 is the same 10:00 wall
  // time, shown as -0530. Minus one second falls before 1970.
  EXPECT_EQ(FormatEmlDate(EmlDate{1743494400, 7200}), "Tue, 01 Apr 2025 10:00:00 +0200");
  EXPECT_EQ(FormatEmlDate(EmlDate{1743494400 + 7 * 3600 + 1800, -19800}), "Tue, 01 Apr 2025 10:00:00 -0530");
  EXPECT_EQ(FormatEmlDate(EmlDate{-1, 0}), "Wed, 31 Dec 1969 23:59:59 +0000");
  // Header names match in any case, and a Date line after the blank line is body, so no date is
  // read.
  EXPECT_EQ(Read("From: a@b.c\nDATE: Sat, 29 Feb 2020 23:59:59 +0000\n\nx").date, "Sat, 29 Feb 2020 23:59:59 +0000");
  EXPECT_EQ(Read("From: a@b.c\n\nDate: Sat, 29 Feb 2020 23:59:59 +0000\n").date, "");
}

TEST(HeaderTexts, MailboxesAndSubjects) {
  const std::string placeholder(kPlaceholderSenderAddress);
  // The placeholder address is never shown: only the name remains, or nothing at all, and list
  // entries left empty are skipped. Encoded display names are decoded.
  EXPECT_EQ(FormatMailbox({"Ann", placeholder}), "Ann");
  EXPECT_EQ(FormatMailbox({"", placeholder}), "");
  EXPECT_EQ(FormatMailboxList({{"", placeholder}, {"", "b@x"}}), "<b@x>");
  EXPECT_EQ(FormatMailboxList({{"=?utf-8?q?A?=", "a@x"}, {"B", "b@x"}}), "A <a@x>, B <b@x>");
  MimeMessage message;
  std::string error;
  ASSERT_TRUE(ParseEml("From: a@b.c\nSubject: =?utf-8?B?PT91dGYtOD9xP3g/PQ==?=\n\n", message, error)) << error;
  EXPECT_EQ(GetSubjectText(message), "x");  // a subject still holding a word is decoded once more
  std::wstring wide;
  EXPECT_TRUE(FormatSenderWide(message, wide));
  EXPECT_EQ(wide, L"<a@b.c>");
  message.Reset();
  // After Reset there is no subject; the call returns false and clears the output.
  EXPECT_FALSE(FormatSubjectWide(message, wide));
  EXPECT_EQ(wide, L"");
}

TEST(HeaderTexts, LongUnencodedHeaderLinesParse) {
  // A single 135 KiB line with no encoded words still parses on the clean road.
  const std::string subject(135 * 1024, 's');
  const EmlContent content = Read("From: a@b.c\nSubject: " + subject + "\n\nx");
  EXPECT_EQ(content.road, EmlRoad::kClean);
  EXPECT_EQ(content.subject, subject);
}

TEST(HeaderTexts, FieldsTooLongToReadWholeAreCutAtABlankAndShownWithANote) {
  std::string words;
  while (words.size() < kMaxParsedHeaderFieldBytes + 1000) words += "=?utf-8?B?w6k=?=\r\n ";
  std::string line;
  while (line.size() < 3 * kMaxParsedHeaderFieldBytes) line += "word ";
  for (const std::string& subject : {words, line}) {
    const std::string mail = "From: a@b.c\r\nSubject: " + subject + "\r\nTo: after@b.c\r\n\r\nbody\r\n";
    MimeMessage message;
    std::string error;
    ASSERT_TRUE(message.Parse(mail, error)) << error;
    // The cut size counts "Subject: " (9 bytes), the value and the CRLF (2 bytes).
    EXPECT_EQ(message.CutFieldBytes("subject"), 9 + subject.size() + 2);
    EXPECT_EQ(FormatMailboxList(message.Mailboxes(AddressField::kTo)), "<after@b.c>");  // the fields after it stay
    const std::string shown = GetSubjectText(message);
    EXPECT_LE(shown.size(), kMaxParsedHeaderFieldBytes);
    EXPECT_EQ(shown.find("=?"), std::string::npos);  // no encoded word was cut in two
    EXPECT_FALSE(shown.ends_with(' '));
    const std::string row = RenderHeaderTable(message);
    EXPECT_LT(row.size(), kMaxShownHeaderBytes + 1000);
    // The rendered table stays near kMaxShownHeaderBytes and its note gives the field's full size.
    EXPECT_NE(row.find("cut for the page: " + std::to_string(9 + subject.size() + 2) + " bytes in all]"), std::string::npos);
  }
  EXPECT_EQ(ShownHeaderText("short"), "short");
  // The two-byte character would cross the limit, so it is dropped whole rather than split. The
  // note counts kMaxShownHeaderBytes - 1 + 2 bytes, which is 65537.
  EXPECT_EQ(ShownHeaderText(std::string(kMaxShownHeaderBytes - 1, 'a') + "\xC3\xA9"),
            std::string(kMaxShownHeaderBytes - 1, 'a') + " [\xE2\x80\xA6 cut for the page: 65537 bytes in all]");
}

class EmlFiles : public ::testing::Test {
 protected:
  fs::path Write(const char* name, const std::string& bytes) {
    const fs::path path = scratch_.path() / name;
    // Binary mode writes the bytes with no line-end translation and overwrites any earlier file of
    // the same name.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  testsupport::ScratchFolder scratch_;
};

TEST_F(EmlFiles, LoadEmlReportsUnreadableEmptyAndHopelessFiles) {
  MimeMessage message;
  std::string error;
  EXPECT_FALSE(LoadEml(scratch_.path() / "missing.eml", message, error));
  EXPECT_EQ(error, "Cannot read EML file.");
  EXPECT_FALSE(LoadEml(Write("empty.eml", ""), message, error));
  EXPECT_EQ(error, "EML file is empty.");
  EXPECT_FALSE(LoadEml(Write("bad.eml", "From: a@b.c\nDate: someday\n\nbody"), message, error));
  EXPECT_EQ(error, "The Date header does not parse. (repair and strip both failed)");
  // A failed load leaves the message unloaded.
  EXPECT_FALSE(message.IsLoaded());
  // A message that can be repaired loads, and the error text is cleared.
  EXPECT_TRUE(LoadEml(Write("fixable.eml", "Subject: x\xE9\n\nbody"), message, error));
  EXPECT_EQ(error, "");
}

// A subject "Invoice <U+202E>fdp.exe" would read "Invoice exe.pdf": on every road, in the
// message's fields and in its HTML and text outputs, it shows without the override, and so do
// the attachment names listed there.
TEST_F(EmlFiles, NoRoadShowsASubjectsBidirectionalControls) {
  const std::string encoded = "Subject: =?utf-8?B?SW52b2ljZSDigK5mZHAuZXhl?=\n";
  // An attachment "photo<U+202E>gpj.exe" would be listed as "photoexe.jpg".
  const std::string withAttachment =
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nbody\n--b\n"
      "Content-Type: application/octet-stream\nContent-Disposition: attachment; "
      "filename*=utf-8''photo%E2%80%AEgpj.exe\n\nx\n--b--\n";
  std::string strip = "From: a@b.c\n" + encoded;
  // Built the same way as the strip-road message above, with the encoded subject added.
  for (int i = 0; i < 1200; ++i) strip += "Received: hop " + std::to_string(i) + "\n";
  const struct {
    EmlRoad road;
    std::string text;
  } cases[] = {
      {EmlRoad::kClean, "From: a@b.c\n" + encoded + withAttachment},
      {EmlRoad::kRepaired, "From: Ann Smith\nMessage-ID: not-an-id\n" + encoded + "\nbody\n"},
      {EmlRoad::kStripped, strip + "\nbody\n"},
      {EmlRoad::kTolerant, "From: a@b.c\nSubject: Invoice \xE2\x80\xAE" "fdp.exe\nDate: sometime\n" + withAttachment},
  };
  for (const auto& c : cases) {
    const EmlContent content = Read(c.text);
    EXPECT_EQ(content.road, c.road);
    EXPECT_TRUE(content.subject.starts_with("Invoice fdp.exe")) << content.subject;
    const fs::path eml = Write("invoice.eml", c.text);
    // Each road is converted to both HTML and text, and the same output names are reused on every
    // pass.
    for (const auto& [format, name] : {std::pair{EmlOutputFormat::Html, "invoice.html"}, {EmlOutputFormat::Text, "invoice.txt"}}) {
      const fs::path output = scratch_.path() / name;
      ASSERT_TRUE(ConvertEmlFileAs(eml.wstring().c_str(), output.wstring().c_str(), static_cast<int>(format), nullptr))
          << GetEmlLastError();
      const std::string page = testsupport::ReadFileBytes(output);
      EXPECT_NE(page.find("Invoice fdp.exe"), std::string::npos) << page;
      // Only the clean and tolerant texts carry the attachment, so its name is checked only for
      // them.
      if (c.text.find("photo") != std::string::npos) EXPECT_NE(page.find("photogpj.exe"), std::string::npos) << page;
      EXPECT_EQ(page.find("\xE2\x80\xAE"), std::string::npos) << page;
    }
  }
}

TEST_F(EmlFiles, DeleteTempFolderRemovesTheTreeAndIgnoresNothingToDo) {
  // A null path, an empty path and a missing folder must each return without effect.
  DeleteTempFolder(nullptr);
  DeleteTempFolder(L"");
  DeleteTempFolder((scratch_.path() / "missing").wstring().c_str());
  const fs::path job = scratch_.path() / "job";
  fs::create_directories(job / "assets");
  Write("job/assets/a.png", "x");
  DeleteTempFolder(job.wstring().c_str());
  EXPECT_FALSE(fs::exists(job));
  // Only the named tree goes; its parent scratch folder stays.
  EXPECT_TRUE(fs::exists(scratch_.path()));
  // A name outside ASCII (a user's work folder, a preview folder).
  const fs::path named = scratch_.path() / "\xe4\xbd\x9c\xe4\xb8\x9a \xc3\xa9";
  fs::create_directories(named / "assets");
  // The path reaches DeleteTempFolder as wide text converted from the path's UTF-8 bytes.
  DeleteTempFolder(platform::Utf8ToWide(named.string()).c_str());
  EXPECT_FALSE(fs::exists(named));
}

}  // namespace
