// Mail as real programs write it: charsets, encoded words, groups, odd bodies and dates.
#include <string>

#include <gtest/gtest.h>

#include "emlconv/charsets.h"
#include "emlconv/eml_reading.h"
#include "emlconv/mime_content.h"
#include "emlconv/tolerant_reader.h"

namespace {
using namespace quillfen;

// If ReadEmlText returns false, only a non-fatal failure is recorded. Whatever it filled is still
// returned, so the caller's own checks still run and report.
EmlContent ReadMail(const std::string& text) {
  EmlContent content;
  EXPECT_TRUE(ReadEmlText(text, content));
  return content;
}

// The To and Cc rows of a message with that list, on the clean road and on the repair road
// (a From without an address) that shows the same.
void ExpectListShownOnLibraryRoads(const std::string& list, const std::string& shown) {
  // A From with an address stays on the clean road. The bare name "Ann" holds no mailbox, so the
  // same To and Cc go through the repair road. Expecting one shown form for both proves the two
  // roads format lists alike.
  const std::pair<const char*, EmlRoad> roads[] = {{"a@example.org", EmlRoad::kClean}, {"Ann", EmlRoad::kRepaired}};
  for (const auto& [from, road] : roads) {
    const EmlContent content = ReadMail(std::string("From: ") + from + "\nTo: " + list + "\nCc: " + list + "\n\nx\n");
    EXPECT_EQ(content.road, road) << from << " / " << list;
    EXPECT_EQ(content.to, shown) << from << " / " << list;
    EXPECT_EQ(content.cc, shown) << from << " / " << list;
  }
}

// Known labels are matched whatever their case and aliases, since the rows mix "utf-16" with
// "UTF-16" and "ks_c_5601-1987" with "euc-kr". Only the x-unknown rows fall back to judging the
// bytes.
TEST(RealMailCharsets, EveryKnownLabelIsConvertedEvenWhenTheBytesLookLikeUtf8) {
  const struct {
    std::string bytes;
    const char* label;
    const char* utf8;
  } cases[] = {
      {"\x1b$B$3$s$K$A$O\x1b(B", "ISO-2022-JP", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"},
      {"+ZeVnLIqe-", "utf-7", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"+ZeVnLIqe-", "unicode-1-1-utf-7", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {std::string("\xFF\xFEH\0i\0", 6), "utf-16", "Hi"},        // byte-order mark, little-endian
      {std::string("\0H\0i", 4), "UTF-16", "Hi"},                // no mark, big-endian
      {std::string("H\0i\0", 4), "utf-16", "Hi"},                // no mark, little-endian
      {"\xC7\xD1\xB1\xB9", "ks_c_5601-1987", "\xED\x95\x9C\xEA\xB5\xAD"},
      {"\xC7\xD1\xB1\xB9", "euc-kr", "\xED\x95\x9C\xEA\xB5\xAD"},
      {"\x81\x40", "gb2312", "\xE4\xB8\x82"},                     // a GBK character under gb2312
      {"\xA4\xA4", "big5", "\xE4\xB8\xAD"},
      {"\x82\xA0", "x-sjis", "\xE3\x81\x82"},
      {"\xC3\xA9", "iso-8859-1", "\xC3\x83\xC2\xA9"},             // valid UTF-8, converted all the same
      {"\xC3\xA9", "x-unknown", "\xC3\xA9"},                      // unknown label: UTF-8 stays
      {"caf\xE9", "x-unknown", "caf\xC3\xA9"},                    // ... other 8-bit text is Windows-1252
      {"caf\xE9", "utf-8", "caf\xC3\xA9"},
  };
  // The label is the only argument that names the charset. A converted row whose bytes already
  // form valid UTF-8 still changes, as the iso-8859-1 row shows.
  for (const auto& c : cases) EXPECT_EQ(CharsetToUtf8(c.bytes, c.label), c.utf8) << c.label;
}

// The From name and the Subject are encoded words in ISO-2022-JP. The Japanese body is 7-bit
// escape-sequence text, and the Korean body is base64 under a quoted charset parameter.
TEST(RealMailCharsets, BodiesAndHeadersInJapaneseAndKorean) {
  const EmlContent japanese = ReadMail(
      "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <y@example.jp>\nTo: b@example.jp\n"
      "Subject: =?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?=\nMIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=ISO-2022-JP\nContent-Transfer-Encoding: 7bit\n\n\x1b$B$3$s$K$A$O\x1b(B\n");
  EXPECT_EQ(japanese.from, "\xE5\xB1\xB1\xE7\x94\xB0 <y@example.jp>");
  EXPECT_EQ(japanese.subject, "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF");
  EXPECT_EQ(japanese.plain, "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\n");
  const EmlContent korean = ReadMail(
      "From: k@example.kr\nSubject: =?ks_c_5601-1987?B?x9GxuQ==?=\nMIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=\"ks_c_5601-1987\"\nContent-Transfer-Encoding: base64\n\nx9GxuQ==\n");
  EXPECT_EQ(korean.subject, "\xED\x95\x9C\xEA\xB5\xAD");
  // The base64 body decodes to exactly the four charset bytes, so no line end follows. The 7-bit
  // Japanese body instead keeps the newline of its text line.
  EXPECT_EQ(korean.plain, "\xED\x95\x9C\xEA\xB5\xAD");
}

TEST(RealMailHeaders, EncodedWordsGroupsAndNames) {
  const EmlContent content = ReadMail(
      "From: =?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IFdvcmxk?= <hw@example.org>\n"
      "To: Team: Chris <c@example.org>, d@example.org;, \"Doe, Jane\" <j@example.org>, e@example.org (Eve)\n"
      "Cc: undisclosed-recipients:;\n"
      "Subject: =?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IFdvcmxk?=\n\nbody\n");
  // The From and Subject each use two adjacent encoded words, and the whitespace between them is
  // dropped; the space in "Hello World" comes from inside the second word. A bare address gains
  // angle brackets. The trailing comment "(Eve)" becomes the display name. The group "Team:" keeps
  // its members and its ";", and an empty group is shown as written.
  EXPECT_EQ(content.road, EmlRoad::kClean);
  EXPECT_EQ(content.from, "Hello World <hw@example.org>");
  EXPECT_EQ(content.subject, "Hello World");
  EXPECT_EQ(content.to, "Team: Chris <c@example.org>, <d@example.org>;, \"Doe, Jane\" <j@example.org>, Eve <e@example.org>");
  EXPECT_EQ(content.cc, "undisclosed-recipients:;");
}

TEST(RealMailHeaders, QuotedLocalPartsGroupEndsAndComments) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"Big Bug bb\"@bug.com", "<\"Big Bug bb\"@bug.com>"},  // another address than Big Bug bb@bug.com
      {"Bug <\"Big  Bug\"@bug.com>", "Bug <\"Big  Bug\"@bug.com>"},
      {"Team: a@example.org;(the team)", "Team: <a@example.org>;"},     // nothing after the group's end
      {"Team: a@example.org; junk, b@example.org", "Team: <a@example.org>;, <b@example.org>"},
      {"Team: a@example.org; b@example.org", "Team: <a@example.org>;, <b@example.org>"},
      {"nobody(that I know)@example.org", "that I know <nobody@example.org>"},
      {"undisclosed-recipients:;", "undisclosed-recipients:;"},
      {"\"Team, A\": a@example.org;, Empty:;", "\"Team, A\": <a@example.org>;, Empty:;"},
  };
  for (const auto& [to, shown] : cases) ExpectListShownOnLibraryRoads(to, shown);
  // The library refuses a comment alone as an item; the repair road leaves it out.
  const EmlContent comment = ReadMail("From: a@example.org\nTo: (c), b@example.org\n\nx\n");
  // A comment standing alone as an item is enough to leave the clean road, even though the From is
  // valid.
  EXPECT_EQ(comment.road, EmlRoad::kRepaired);
  EXPECT_EQ(comment.to, "<b@example.org>");
}

// A name that holds a list's separators, a quote or an angle bracket is shown quoted, and an
// empty group as a group, on the clean, repair and tolerant roads alike.
TEST(RealMailHeaders, NamesThatWouldSplitTheListAreQuotedOnEveryRoad) {
  const std::pair<const char*, const char*> cases[] = {
      {"undisclosed-recipients:;", "undisclosed-recipients:;"},
      {"\"Doe, Jane\" <j@example.org>", "\"Doe, Jane\" <j@example.org>"},
      {"=?utf-8?q?Doe=2C_Jane?= <j@example.org>", "\"Doe, Jane\" <j@example.org>"},
      {"=?utf-8?q?Smith=3B?= =?utf-8?q?_Bob?= <b@example.org>, \"A: B\" <ab@example.org>",
       "\"Smith; Bob\" <b@example.org>, \"A: B\" <ab@example.org>"},
      {"=?utf-8?q?x_=3Cy=40z=3E?= <a@example.org>", "\"x <y@z>\" <a@example.org>"},
      {"=?utf-8?q?Say_=22hi=22=2C_Al?= <q@example.org>", "\"Say \\\"hi\\\", Al\" <q@example.org>"},
      {"=?utf-8?q?Ann?= <ann@example.org>", "Ann <ann@example.org>"},
  };
  // The tolerant parser gets the raw list in both From and To, and must show each the same way the
  // library roads show To. ASSERT_TRUE stops the whole test at the first fixture it cannot parse.
  for (const auto& [to, shown] : cases) {
    ExpectListShownOnLibraryRoads(to, shown);
    TolerantMessage tolerant;
    ASSERT_TRUE(TolerantParse(std::string("From: ") + to + "\nTo: " + to + "\n\nx\n", tolerant));
    EXPECT_EQ(tolerant.from, shown) << to;
    EXPECT_EQ(tolerant.to, shown) << to;
  }
}

TEST(RealMailHeaders, RawEightBitInsideAnEncodedWordIsDecodedOnce) {
  const struct {
    const char* subject;
    const char* expected;
  } cases[] = {
      {"=?ISO-8859-1?Q?Fr\xC3\xB6sche?=", "Fr\xC3\xB6sche"},           // raw UTF-8 kept as it is
      {"=?ISO-8859-1?Q?Fr=F6sche_und_Kr\xC3\xB6ten?=", "Fr\xC3\xB6sche und Kr\xC3\xB6ten"},
      {"=?ISO-8859-1?Q?Fr=F6sche?= =?ISO-8859-1?Q?_gr\xC3\xBCn?=", "Fr\xC3\xB6sche gr\xC3\xBCn"},
  };
  // In the expected results, both the "=F6" escape and the raw UTF-8 bytes become one single UTF-8
  // character. Reading those raw bytes as ISO-8859-1 would instead yield two characters. In the
  // third row the space comes from the "_" inside the second word, since the whitespace between
  // the words is dropped.
  for (const auto& c : cases) {
    const EmlContent content = ReadMail(std::string("From: a@example.org\nSubject: ") + c.subject + "\n\nx\n");
    EXPECT_EQ(content.subject, c.expected) << c.subject;
  }
}

TEST(RealMailBodies, NamedTextPartsBlankLineHeaderEndAndAttachedText) {
  const struct {
    const char* what;
    std::string mail;
    const char* plain;
    std::vector<std::string> attachments;
  } cases[] = {
      {"lone text part with only a name",
       "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
       "--b\nContent-Type: text/plain; name=\"note.txt\"\n\nthe note\n"
       "--b\nContent-Type: application/pdf; name=r.pdf\n\n%PDF\n--b--\n",
       "the note", {"note.txt", "r.pdf"}},
      {"attached text beside a body",
       "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
       "--b\nContent-Type: text/plain\n\nthe body\n"
       "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=log.txt\n\nthe log\n--b--\n",
       "the body", {"log.txt"}},
      {"attached text alone",
       "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
       "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=log.txt\n\nthe log\n--b--\n",
       "the log", {"log.txt"}},
      {"header ended by a line of blanks", "From: a@example.org\r\nSubject: s\r\n  \t \r\nthe body\r\n",
       "the body\r\n", {}},
  };
  // A lone text part with only a name becomes the body and is still listed as an attachment. A
  // text part with an attachment disposition beside another body is only an attachment, but when
  // it stands alone it is also the body. Multipart bodies lose the line end before the delimiter
  // ("the note"). The last row, with no MIME structure, keeps its CRLF. Its whitespace-only line
  // ends the header because the line after it does not start with a blank.
  for (const auto& c : cases) {
    const EmlContent content = ReadMail(c.mail);
    EXPECT_EQ(content.road, EmlRoad::kClean) << c.what;
    EXPECT_EQ(content.plain, c.plain) << c.what;
    EXPECT_EQ(content.attachmentNames, c.attachments) << c.what;
  }
}

TEST(RealMailHeaders, FieldsFoldedOverLinesOfBlanksKeepTheirTextAndTheFieldsAfterThem) {
  const struct {
    const char* what;
    std::string mail;
    const char* to;
    const char* subject;
  } cases[] = {
      {"Subject folded over a line of blanks",
       "From: a@example.org\r\nSubject: Re: TEST\r\n \r\n =?ISO-2022-JP?B?GyRCJUYlOSVIJUYlOSVIGyhC?=\r\n"
       "To: b@example.org\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\ncaf\xE9\r\n",
       "<b@example.org>", "Re: TEST \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
      {"To folded over a TAB-only line",
       "From: a@example.org\nTo: b@example.org,\n\t\n c@example.org\nSubject: hello\nMIME-Version: 1.0\n"
       "Content-Type: text/plain; charset=iso-8859-1\n\ncaf\xE9\r\n",
       "<b@example.org>, <c@example.org>", "hello"},
      {"several lines of blanks inside one field",
       "From: a@example.org\nTo: b@example.org,\n \n\t \n c@example.org\nSubject: hello\nMIME-Version: 1.0\n"
       "Content-Type: text/plain; charset=iso-8859-1\n\ncaf\xE9\r\n",
       "<b@example.org>, <c@example.org>", "hello"},
  };
  // Here a whitespace-only line is followed by a line starting with a blank, so it folds into the
  // field instead of ending the header. The Subject keeps one space between "Re: TEST" and the
  // decoded word, and To splits into two bracketed addresses.
  for (const auto& c : cases) {
    const EmlContent content = ReadMail(c.mail);
    EXPECT_EQ(content.road, EmlRoad::kClean) << c.what;
    EXPECT_EQ(content.to, c.to) << c.what;
    EXPECT_EQ(content.subject, c.subject) << c.what;
    EXPECT_EQ(content.plain, "caf\xC3\xA9\r\n") << c.what;  // the Content-Type after the fold still counts
  }
}

TEST(RealMailDates, ZonesAreShownAsWrittenWhenTheyCarryNoOffset) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tue, 1 Apr 2025 10:00:00 -0000", "Tue, 01 Apr 2025 10:00:00 -0000"},
      {"Tue, 1 Apr 2025 10:00:00 -600", "Tue, 01 Apr 2025 10:00:00 -600"},
      {"Tue, 1 Apr 2025 10:00:00 +0000 (UTC)", "Tue, 01 Apr 2025 10:00:00 +0000"},
      {"Tue, 1 Apr 2025 10:00:00 GMT", "Tue, 01 Apr 2025 10:00:00 +0000"},
      {"Tue, 1 Apr 2025 10:00:00 EST", "Tue, 01 Apr 2025 10:00:00 -0500"},
      {"Tue, 1 Apr 2025 10:00:00 -0600", "Tue, 01 Apr 2025 10:00:00 -0600"},
  };
  // The single-digit day is padded to two digits. The rows show that numeric zones such as "-0000"
  // and "-600" are kept as written, GMT and EST become numeric offsets, and a trailing "(UTC)"
  // comment is dropped.
  for (const auto& [date, shown] : cases) {
    EXPECT_EQ(ReadMail(std::string("From: a@example.org\nDate: ") + date + "\n\nx\n").date, shown) << date;
  }
}

TEST(RealMailInlineParts, ReferencedPartsWithNamesTypesAndMadeUpNames) {
  MimeMessage message;
  std::string error;
  ASSERT_TRUE(message.Parse(
      "From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/related; boundary=b\n\n"
      "--b\nContent-Type: text/html\n\n<img src=cid:logo@x><img src=cid:p@x>\n"
      "--b\nContent-Type: image/PNG\nContent-ID: <logo@x>\nContent-Transfer-Encoding: base64\n\niVBORw==\n"
      "--b\nContent-Type: image/jpeg; name=photo.jpg\nContent-ID: <p@x>\n\nJPEG\n"
      "--b\nContent-Type: image/gif\n\nGIF-no-id\n"
      "--b\nContent-Type: application/pdf\nContent-ID: <doc@x>\nContent-Disposition: attachment\n\n%PDF\n"
      "--b\nContent-Type: application/octet-stream\nContent-ID: <part.1+x@y>\n\nBIN\n--b--\n",
      error))
      << error;
  // Only parts with a Content-ID and no attachment disposition count. Of the six parts that leaves
  // the PNG, the JPEG and the octet-stream part; the id-less GIF and the PDF attachment are left
  // out.
  const std::vector<InlinePart> parts = CollectInlineParts(message);
  ASSERT_EQ(parts.size(), 3u);
  // A part without a name gets "inline_", its Content-ID with "@", "." and "+" each turned into
  // "_", and an extension from its type. So "logo@x" gives "inline_logo_x.png", and an
  // octet-stream part gets ".bin". The mimeType keeps its case as written, and the data is
  // base64-decoded.
  EXPECT_EQ(parts[0].fileName, "inline_logo_x.png");
  EXPECT_EQ(parts[0].mimeType, "image/PNG");
  EXPECT_EQ(parts[0].contentId, "logo@x");
  EXPECT_EQ(parts[0].data, "\x89PNG");
  EXPECT_EQ(parts[1].fileName, "photo.jpg");
  EXPECT_EQ(parts[1].mimeType, "image/jpeg");
  EXPECT_EQ(parts[2].fileName, "inline_part_1_x_y.bin");
  // The five asset parts are every part but the HTML one, which adds the GIF and the PDF
  // attachment to the three inline parts.
  EXPECT_EQ(CollectAssetParts(message).size(), 5u);  // the asset walk also takes parts without an id
}

}  // namespace
