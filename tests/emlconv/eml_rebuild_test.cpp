/*
 * Unit tests for the EML rebuild layer: RebuildEml in repair and strip modes, boundary renaming,
 * content-header repair, address and message-id checks, and line splitting. Each test feeds in a
 * literal message and compares the exact output bytes, so line ends, blank lines and header order
 * are all part of every expectation. Repaired and Stripped wrap RebuildEml for the two modes.
 * kPlaceholder holds the sender address that is put in when a message has no usable one.
 */
#include <string>

#include <gtest/gtest.h>

#include "emlconv/address_repair.h"
#include "emlconv/boundary_normaliser.h"
#include "emlconv/content_header_repair.h"
#include "emlconv/eml_lines.h"
#include "emlconv/eml_rebuild.h"

namespace {
using namespace quillfen;

// A std::string copy, so the placeholder can be joined with operator+ in the expected texts below.
const std::string kPlaceholder(kPlaceholderSenderAddress);

std::string Repaired(const std::string& text) { return RebuildEml(text, RebuildMode::kRepair); }
std::string Stripped(const std::string& text) { return RebuildEml(text, RebuildMode::kStrip); }

TEST(Rebuild, LineEndsFollowTheFirstLine) {
  // The rebuilt header block takes the first line's "\n" ending. The body, including its "\r\n"
  // and its last line with no ending, is copied byte for byte.
  EXPECT_EQ(Repaired("From: a@b.c\nSubject: x\n\nbody\r\nmore"), "From: <a@b.c>\nSubject: x\n\nbody\r\nmore");
  // With no line end to follow, CRLF is used. A From with the placeholder is added first, and the
  // blank line that ends the header block is appended.
  EXPECT_EQ(Repaired("Subject: x"), "From: <" + kPlaceholder + ">\r\nSubject: x\r\n\r\n");
}

TEST(Rebuild, HeaderBlockIsUnfoldedAndFiltered) {
  // A line with no colon is dropped. A folded continuation is joined with one blank ("one\n  two"
  // becomes "one two"). A name containing a space is dropped along with its continuation, and so
  // is a field with an empty value. After the blank line, header-like text is body and stays.
  EXPECT_EQ(Repaired("From: a@b.c\nno colon\nX-Long: one\n  two\nBad Name: v\n  its continuation\nEmpty:\n\n"
                     "Body: stays\n"),
            "From: <a@b.c>\nX-Long: one two\n\nBody: stays\n");
}

TEST(Rebuild, BodyKeepsItsBytesAndHeaderFieldsAreCopied) {
  const std::string text = "From: <a@b.c>\r\nX-Note: r\xC3\xA9sum\xE9\r\n\r\nraw \xE9 body\r\n";
  // Every header byte at or above 0x80 is widened into a two-byte sequence, each byte taken on its
  // own, so the three high bytes of X-Note become six. The body's high byte is left alone.
  EXPECT_EQ(Repaired(text), "From: <a@b.c>\r\nX-Note: r\xC3\x83\xC2\xA9sum\xC3\xA9\r\n\r\nraw \xE9 body\r\n");
}

TEST(Rebuild, BoundaryWithAnApostropheIsRenamedOnlyInParameterAndDelimiterLines) {
  const std::string text =
      "From: <a@b.c>\nContent-Type: multipart/mixed; boundary=\"it's\"\n\n"
      "--it's\nContent-Type: text/plain\n\nthe text says it's fine --it's\n--it's--\n"
      "Content-Type: multipart/mixed; boundary=\"a\\b\"\n";
  std::string normalised = text;
  NormaliseBoundaries(normalised);
  // The apostrophe boundary and the backslash boundary are both renamed. In these tests the suffix
  // after the underscore matches the old boundary's length (4 for it's, 3 for a\b, 2 for a'), and
  // the first number counts boundaries in order. The "--it's" inside the text line is not at the
  // start of a line and stays.
  EXPECT_EQ(normalised,
            "From: <a@b.c>\nContent-Type: multipart/mixed; boundary=\"QuillfenBoundary0_4\"\n\n"
            "--QuillfenBoundary0_4\nContent-Type: text/plain\n\nthe text says it's fine --it's\n--QuillfenBoundary0_4--\n"
            "Content-Type: multipart/mixed; boundary=\"QuillfenBoundary1_3\"\n");
}

TEST(Rebuild, GoodBoundariesAndPrefixBoundariesStayApart) {
  std::string text = "Content-Type: multipart/mixed; boundary=\"a'\"\n\n--a'b\n--a'\nx\n";
  NormaliseBoundaries(text);
  // The "--a'b" line is renamed too and keeps its trailing b, so it still differs from the real
  // delimiter line. A boundary without an apostrophe is not touched.
  EXPECT_EQ(text, "Content-Type: multipart/mixed; boundary=\"QuillfenBoundary0_2\"\n\n--QuillfenBoundary0_2b\n--QuillfenBoundary0_2\nx\n");
  std::string good = "Content-Type: multipart/mixed; boundary=\"=_ok\"\n\n--=_ok\n";
  NormaliseBoundaries(good);
  EXPECT_EQ(good, "Content-Type: multipart/mixed; boundary=\"=_ok\"\n\n--=_ok\n");
}

TEST(Rebuild, SendersAndAddressLists) {
  // A From holding only a display name keeps the name and gets the placeholder address.
  EXPECT_EQ(Repaired("From: Ann Smith\n\n"), "From: Ann Smith <" + kPlaceholder + ">\n\n");
  EXPECT_EQ(Repaired("From: smtp:ann@x.org\n\n"), "From: <ann@x.org>\n\n");
  // In repair mode a missing From is copied from Sender, and the Sender stays. In strip mode the
  // Sender is dropped and the From gets the placeholder.
  EXPECT_EQ(Repaired("Sender: Bob <bob@x.org>\nSubject: s\n\n"),
            "From: Bob <bob@x.org>\nSender: Bob <bob@x.org>\nSubject: s\n\n");
  EXPECT_EQ(Stripped("Sender: Bob <bob@x.org>\nSubject: s\n\n"), "From: <" + kPlaceholder + ">\nSubject: s\n\n");
  // A ';' separator becomes ", " and the empty entry is dropped. A quoted name with a comma
  // becomes an encoded word, and a bare address gets brackets. "carl at x" is not an address, so
  // it joins the display name and the placeholder address is used.
  EXPECT_EQ(Repaired("From: a@b.c\nTo: \"Smith, Ann\" <ann@x.org>; bob@x.org, , Carl <carl at x>\n\n"),
            "From: <a@b.c>\nTo: =?UTF-8?B?U21pdGgsIEFubg==?= <ann@x.org>, <bob@x.org>, Carl carl at x <" + kPlaceholder +
                ">\n\n");
}

TEST(Rebuild, IdentifierHeadersAreCheckedInBothModes) {
  const std::string text = "From: a@b.c\nMessage-ID: no-brackets@x\nReferences: <a@x> <b@y>\n\n";
  // A Message-ID without angle brackets is dropped in both modes. A valid References field is kept
  // only in repair mode.
  EXPECT_EQ(Repaired(text), "From: <a@b.c>\nReferences: <a@x> <b@y>\n\n");
  EXPECT_EQ(Stripped(text), "From: <a@b.c>\n\n");
  // Content-ID lines in the body are checked as well: the invalid one goes and the bracketed one
  // stays.
  EXPECT_EQ(Repaired("From: a@b.c\n\nContent-ID: bad\nContent-ID: <ok@x>\nx\n"), "From: <a@b.c>\n\nContent-ID: <ok@x>\nx\n");
}

TEST(Rebuild, ContentHeadersInBothModes) {
  const std::string text = "From: a@b.c\nContent-Type: text/plain; charset=utf-8; format=flowed\n\n";
  // Repair quotes every parameter value. Strip keeps charset and drops format.
  EXPECT_EQ(Repaired(text), "From: <a@b.c>\nContent-Type: text/plain; charset=\"utf-8\"; format=\"flowed\"\n\n");
  EXPECT_EQ(Stripped(text), "From: <a@b.c>\nContent-Type: text/plain; charset=\"utf-8\"\n\n");
  // A type with no slash is replaced by application/octet-stream, and the name parameter is kept.
  EXPECT_EQ(RepairContentHeader("Content-Type", "text plain; name=a", RebuildMode::kRepair),
            "Content-Type: application/octet-stream; name=\"a\"");
  EXPECT_EQ(RepairContentHeader("Content-Disposition", "; filename=a", RebuildMode::kRepair),
            "Content-Disposition: attachment; filename=\"a\"");
  // The header name keeps its case. A filename with a high byte becomes a UTF-8 base64 encoded
  // word inside the quotes.
  EXPECT_EQ(RepairContentHeader("content-disposition", "attachment; filename=\"caf\xE9.txt\"", RebuildMode::kRepair),
            "content-disposition: attachment; filename=\"=?UTF-8?B?Y2Fmw6kudHh0?=\"");
  // RFC 2231 pieces are put back in numeric order even though *1 comes first, percent-decoded,
  // then encoded as one word.
  EXPECT_EQ(RepairContentHeader("Content-Disposition",
                                "attachment; filename*1=.txt; filename*0*=utf-8''%E2%82%AC", RebuildMode::kRepair),
            "Content-Disposition: attachment; filename=\"=?UTF-8?B?4oKsLnR4dA==?=\"");
  EXPECT_EQ(RepairContentHeader("Content-Disposition", "attachment; filename=a.txt", RebuildMode::kStrip),
            "Content-Disposition: attachment");
  // A charset value with an escaped quote inside is dropped entirely, leaving only the bare type.
  EXPECT_EQ(RepairContentHeader("Content-Type", "text/plain; charset=\"a\\\"b\"", RebuildMode::kRepair),
            "Content-Type: text/plain");
}

TEST(Rebuild, BodyContentLinesAreRewritten) {
  // A folded Content-Type inside a body part is unfolded and repaired like a top-level one.
  EXPECT_EQ(Repaired("From: a@b.c\n\n--b\nContent-Type: text/plain;\n charset=utf-8\n\nx\n"),
            "From: <a@b.c>\n\n--b\nContent-Type: text/plain; charset=\"utf-8\"\n\nx\n");
}

TEST(Rebuild, RepairAndStripReportWhetherTheTextChanged) {
  std::string output = "untouched";
  // On empty input the call returns false and the output string keeps its old contents.
  EXPECT_FALSE(RepairEml("", output));
  EXPECT_EQ(output, "untouched");
  EXPECT_FALSE(RepairEml("From: <a@b.c>\r\nSubject: x\r\n\r\nbody\r\n", output));
  // The true result means the text changed. Here strip dropped X-Mailer, while the already clean
  // message above gave false.
  EXPECT_TRUE(StripEml("From: <a@b.c>\r\nX-Mailer: y\r\n\r\nbody\r\n", output));
  EXPECT_EQ(output, "From: <a@b.c>\r\n\r\nbody\r\n");
}

TEST(AddressRepair, ValidAddressesDisplayNamesAndMessageIds) {
  EXPECT_TRUE(IsValidAddress("a.b+c@x.org"));
  EXPECT_TRUE(IsValidAddress(kPlaceholderSenderAddress));
  EXPECT_FALSE(IsValidAddress("@x"));
  EXPECT_FALSE(IsValidAddress("a@"));
  EXPECT_FALSE(IsValidAddress("a@@x"));
  EXPECT_FALSE(IsValidAddress("a b@x"));
  // 317 'a's plus "@x.o" makes 321 characters, which is rejected for its length, not for its
  // characters.
  EXPECT_FALSE(IsValidAddress(std::string(317, 'a') + "@x.o"));
  // Outer blanks and quotes are trimmed. An existing encoded word passes through unchanged.
  EXPECT_EQ(EncodeDisplayName(" \"Ann B.\" "), "Ann B.");
  EXPECT_EQ(EncodeDisplayName("=?utf-8?q?x?="), "=?utf-8?q?x?=");
  EXPECT_EQ(EncodeDisplayName("\"Smith, Ann\""), "=?UTF-8?B?U21pdGgsIEFubg==?=");
  EXPECT_TRUE(IsValidAddress("\"a b\\\"c\"@x.org"));  // a quoted local part
  EXPECT_TRUE(IsValidAddress("\"a@b\"@x.org"));
  // An unescaped quote inside the quoted local part fails, as does a closing quote that has been
  // escaped away.
  EXPECT_FALSE(IsValidAddress("\"a\"b\"@x.org"));
  EXPECT_FALSE(IsValidAddress("\"a\\\"@x.org"));
  EXPECT_FALSE(IsValidAddress("\"a\"@x y"));
  // Folding white space between and around ids is allowed. Empty text, trailing junk, an id
  // without '@' and an unclosed '<' are each rejected.
  EXPECT_TRUE(IsValidMsgIdList(" <a@b>\r\n <c@d> "));
  EXPECT_FALSE(IsValidMsgIdList(""));
  EXPECT_FALSE(IsValidMsgIdList("<a@b> x"));
  EXPECT_FALSE(IsValidMsgIdList("<ab>"));
  EXPECT_FALSE(IsValidMsgIdList("<a@b"));
}

TEST(EmlLines, SplitAndReadFields) {
  // Only "\n" ends a line. A lone "\r" stays inside the text, the last piece gets an empty end,
  // and "x\n" gives no extra empty line.
  const std::vector<EmlLine> lines = SplitLines("a\r\nb\rc\nlast");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].text, "b\rc");
  EXPECT_EQ(lines[1].end, "\n");
  EXPECT_EQ(lines[2].end, "");
  EXPECT_EQ(SplitLines("x\n").size(), 1u);
  HeaderField field;
  // Continuation lines starting with a tab or a space are joined with single blanks, and lineCount
  // counts all three physical lines.
  EXPECT_TRUE(ReadHeaderField(SplitLines("A: 1\n\t2\n 3\nB: 4"), 0, field));
  EXPECT_EQ(field.value, "1 2 3");
  EXPECT_EQ(field.lineCount, 3u);
  // A line that starts with a blank cannot begin a field.
  EXPECT_FALSE(ReadHeaderField(SplitLines(" A: 1"), 0, field));
}

}  // namespace
