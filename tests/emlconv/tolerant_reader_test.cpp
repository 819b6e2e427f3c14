/*
 * Tests for the tolerant mail reader. They check splitting a header block from its body at the
 * first blank line of either line-ending style, unfolding and filtering header lines, and reading
 * parameters out of header values. They also check turning a whole message into a record of
 * decoded header fields, an HTML body and attachment names. Parse is the shared helper that
 * expects success, and Nested wraps a leaf part in layers of multipart containers to probe how
 * deep parts are read.
 */
#include <string>

#include <gtest/gtest.h>

#include "emlconv/tolerant_headers.h"
#include "emlconv/tolerant_reader.h"

namespace {
using namespace quillfen;

// The wrapper a plain-text or raw body is placed in; the tests expect bodyHtml to be kPre, then
// the escaped text, then "</pre>".
constexpr char kPre[] = "<pre style=\"white-space:pre-wrap;font-family:Segoe UI, sans-serif;\">";

// A failed parse is reported as a test failure, but the record is still returned, so the remaining
// checks of a test go on running.
TolerantMessage Parse(const std::string& text) {
  TolerantMessage message;
  EXPECT_TRUE(TolerantParse(text, message));
  return message;
}

// The split is made at whichever blank line, "\n\n" or "\r\n\r\n", comes first, so a later blank
// line of the other style stays in the body. With no blank line at all, every line is a header and
// the body is empty.
TEST(TolerantSplit, SeparatorIsTheEarlierBlankLine) {
  std::vector<TolerantHeader> headers;
  std::string_view body;
  TolerantSplitHeaders("A: 1\n\nbody\r\n\r\nmore", headers, body);
  EXPECT_EQ(body, "body\r\n\r\nmore");
  TolerantSplitHeaders("A: 1\r\n\r\nbody\n\nmore", headers, body);
  EXPECT_EQ(body, "body\n\nmore");
  TolerantSplitHeaders("A: 1\nB: 2", headers, body);
  EXPECT_EQ(headers.size(), 2u);
  EXPECT_EQ(body, "");
}

// Several kinds of line are dropped: a continuation before any field, a line without a colon, and
// a continuation following that line. Folded lines join with single spaces, and names and values
// are trimmed, so "To : x " gives "To" and "x". Lookup ignores case but needs the whole name.
TEST(TolerantSplit, FoldingJunkLinesAndContinuationsWithoutAField) {
  std::vector<TolerantHeader> headers;
  std::string_view body;
  TolerantSplitHeaders(" orphan\nSubject:  first\n\t second \nno colon here\n ignored too\nTo : x \n\nb", headers, body);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].name, "Subject");
  EXPECT_EQ(headers[0].value, "first second");
  EXPECT_EQ(headers[1].name, "To");
  EXPECT_EQ(headers[1].value, "x");
  EXPECT_EQ(FindHeaderValue(headers, "SUBJECT"), "first second");
  EXPECT_EQ(FindHeaderValue(headers, "Subj"), "");
}

// Each case lists a header value, the parameter asked for and the expected result. For a continued
// extended value only the "*0*" segment is returned, here "\xE2\x82\xAC". Percent-decoded bytes
// are converted from their charset to UTF-8, and encoded words inside quotes are decoded. An
// unterminated quote still yields its text, and a parameter without "=" yields "".
TEST(HeaderParams, PlainQuotedExtendedAndSubstringMatches) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"attachment; filename=\"a b.txt\"", "filename", "a b.txt"},
      {"attachment; filename*=UTF-8''%E2%82%AC.txt", "filename", "\xE2\x82\xAC.txt"},
      {"attachment; filename*0*=UTF-8''%E2%82%AC; filename*1=.txt", "filename", "\xE2\x82\xAC"},
      {"text/plain; charset = utf-8 ; format=flowed", "charset", "utf-8"},
      {"text/plain; NAME=\"=?utf-8?B?4oKs?=.txt\"", "name", "\xE2\x82\xAC.txt"},
      {"attachment; filename=report.pdf", "name", "report.pdf"},  // "name" inside "filename"
      {"attachment; filename=\"open", "filename", "open"},
      {"attachment; filename", "filename", ""},
      {"multipart/mixed; boundary=\"=_x\"", "boundary", "=_x"},
      {"text/plain; filename*=iso-8859-1'en'caf%E9", "filename", "caf\xC3\xA9"},
  };
  for (const auto& [value, name, expected] : cases) EXPECT_EQ(GetHeaderParam(value, name), expected) << value;
  // The media type is trimmed, lowercased and cut at the first ';'.
  EXPECT_EQ(MediaTypeOf(" Text/HTML ; charset=x"), "text/html");
}

// An empty input returns false and leaves fields already set in the record as they were.
TEST(TolerantParse, EmptyTextFailsAndLeavesTheRecord) {
  TolerantMessage message;
  message.subject = "kept";
  EXPECT_FALSE(TolerantParse("", message));
  EXPECT_EQ(message.subject, "kept");
}

// From and Subject are decoded: an encoded word in From and Latin-1 bytes in Subject both come out
// as UTF-8. The encoded word in Date stays exactly as written.
TEST(TolerantParse, HeadersAreDecodedAndTheDateOnlyMadeUtf8) {
  const TolerantMessage message = Parse(
      "From: =?utf-8?B?w4lsaXNl?= <e@x.org>\nTo: a@x\nCc: c@x\nSubject: caf\xE9\nDate: Mon, 1 Jan 2024 =?x?q?y?=\n\nhi\n");
  EXPECT_EQ(message.from, "\xC3\x89lise <e@x.org>");
  EXPECT_EQ(message.to, "a@x");
  EXPECT_EQ(message.cc, "c@x");
  EXPECT_EQ(message.subject, "caf\xC3\xA9");
  EXPECT_EQ(message.date, "Mon, 1 Jan 2024 =?x?q?y?=");
  EXPECT_EQ(message.bodyHtml, std::string(kPre) + "hi\n</pre>");
}

// In multipart/alternative the HTML part wins and is decoded from quoted-printable and ISO-8859-1
// to UTF-8. A lone text/plain part is HTML-escaped inside the wrapper. When every part is an
// attachment, the raw body, delimiters included, is shown. A message with headers only gets an
// empty wrapper.
TEST(TolerantParse, HtmlWinsPlainIsEscapedAndWithoutTextTheRawBodyShows) {
  const std::string alternative =
      "Content-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/plain\n\na < b\n"
      "--b\nContent-Type: text/html; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n<p>caf=E9</p>\n--b--\n";
  EXPECT_EQ(Parse(alternative).bodyHtml, "<p>caf\xC3\xA9</p>");
  const std::string plainOnly = "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\na < b\n--b--\n";
  EXPECT_EQ(Parse(plainOnly).bodyHtml, std::string(kPre) + "a &lt; b</pre>");
  const TolerantMessage allAttachments =
      Parse("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Disposition: attachment\n\nx\n--b--\n");
  EXPECT_EQ(allAttachments.bodyHtml, std::string(kPre) + "--b\nContent-Disposition: attachment\n\nx\n--b--\n</pre>");
  EXPECT_EQ(Parse("Subject: only headers").bodyHtml, std::string(kPre) + "</pre>");
}

// A delimiter line with trailing spaces still counts. Names come from the Content-Disposition
// filename or the Content-Type name, in part order, and a part with neither is listed as
// "(attachment)". The inline image is listed too, while the text/plain part becomes the body.
TEST(TolerantParse, AttachmentNamesInPartOrder) {
  const TolerantMessage message = Parse(
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b   \r\nContent-Type: text/plain\r\n\r\nbody\r\n"
      "--b\r\nContent-Type: image/png\r\nContent-Disposition: inline; filename=\"pic 1.png\"\r\n\r\nx\r\n"
      "--b\r\nContent-Disposition: attachment\r\n\r\nx\r\n"
      "--b\r\nContent-Type: application/pdf; name=\"r.pdf\"\r\n\r\nx\r\n"
      "--b\r\nContent-Disposition: attachment; filename*=UTF-8''%E2%82%AC.txt\r\n\r\nx\r\n--b--\r\n");
  EXPECT_EQ(message.attachmentNames,
            (std::vector<std::string>{"pic 1.png", "(attachment)", "r.pdf", "\xE2\x82\xAC.txt"}));
  EXPECT_EQ(message.bodyHtml, std::string(kPre) + "body</pre>");
}

// Wraps from the innermost boundary outward. With levels 2, the leaf is wrapped in b2 first and
// then in b1, so b1 is the outermost layer and every layer has its own boundary.
std::string Nested(int levels, const std::string& leaf) {
  std::string text = leaf;
  for (int i = levels; i >= 1; --i) {
    const std::string b = "b" + std::to_string(i);
    text = "Content-Type: multipart/mixed; boundary=" + b + "\n\n--" + b + "\n" + text + "\n--" + b + "--\n";
  }
  return text;
}

// Six layers put the leaf at the seventh level, where it is still read. One more layer hides it,
// and 5000 layers return with no names rather than failing the parse.
TEST(TolerantParse, SevenLevelsAreReadAndDeeperPartsIgnored) {
  const std::string leaf = "Content-Disposition: attachment; filename=deep.bin\n\nx";
  EXPECT_EQ(Parse(Nested(6, leaf)).attachmentNames, std::vector<std::string>{"deep.bin"});
  EXPECT_TRUE(Parse(Nested(7, leaf)).attachmentNames.empty());
  EXPECT_TRUE(Parse(Nested(5000, leaf)).attachmentNames.empty());
}

TEST(SplitMultipart, DelimitersClosingAndEmptyParts) {
  // An empty boundary gives no parts.
  EXPECT_TRUE(SplitMultipart("--b\nx\n--b--", "").empty());
  EXPECT_TRUE(SplitMultipart("no delimiter at all", "b").empty());
  // A part whose header block is empty keeps the empty line that ends it.
  EXPECT_EQ(SplitMultipart("pre\n--b\r\n\r\none\r\n--b\n\n--b \t\ntwo\n--b--\nafter\n--b\nlost", "b"),
            (std::vector<std::string_view>{"\r\none", "two"}));
  std::vector<TolerantHeader> headers;
  std::string_view body;
  // A leading newline is itself the separator, so no header is read and "From: a@x" lands in the
  // body.
  TolerantSplitHeaders("\nFrom: a@x\n\nbody", headers, body);
  EXPECT_TRUE(headers.empty());
  EXPECT_EQ(body, "From: a@x\n\nbody");
  // A part that runs to the end without a closing delimiter is still returned, without its
  // trailing newline.
  EXPECT_EQ(SplitMultipart("--b\nlast part without end\n", "b"), (std::vector<std::string_view>{"last part without end"}));
}

}  // namespace
