/*
 * Tests for building MIME parts. BuildTextPart and BuildAttachmentPart fill a MimePart with its
 * type, transfer encoding, disposition and body. BuildMultipart picks a boundary with
 * MakeBoundary, which must not appear in any child, then writes the preamble, each child through
 * SerializePart, and the closing delimiter. The line-end, base64 line and type-table helpers are
 * checked one by one.
 */
#include "mail/mime/mime_part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/export/fnv1a64.h"
#include "mail/mime/base64.h"
#include "mail/mime/line_ends.h"
#include "mail/mime/mime_types.h"

namespace {

using brantic::BuildAttachmentPart;
using brantic::BuildMultipart;
using brantic::BuildTextPart;
using brantic::MakeBoundary;
using brantic::MimePart;
using brantic::PwxAttachment;

// A fixed hash makes every boundary predictable, so expected boundaries can be built with
// Candidate.
constexpr std::uint64_t kHash = 0x0123456789ABCDEFull;

std::string Candidate(int level, int attempt) {
  // The expected candidate is the prefix plus the hex FNV-1a 64 hash of "level:attempt", seeded
  // with the given hash.
  return "----=_NOLK_" + FormatHex64(Fnv1a64(std::to_string(level) + ":" + std::to_string(attempt), kHash));
}

TEST(BuildTextPart, SevenBitOrBase64) {
  // "; charset=utf-8" is appended to the type, and LF is normalised to CRLF.
  const MimePart plain = BuildTextPart("Hello\nworld", "text/plain");
  EXPECT_EQ(plain.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(plain.transferEncoding, "7bit");
  EXPECT_EQ(plain.body, "Hello\r\nworld");

  const MimePart empty = BuildTextPart("", "text/html");
  EXPECT_EQ(empty.transferEncoding, "7bit");
  EXPECT_EQ(empty.body, "");

  const struct {
    std::string text;
    bool sevenBit;
  } cases[] = {
      {std::string(990, 'x') + "\r\nnext", true},
      {std::string(991, 'x'), false},
      {"DEL \x7F stays", true},
      {"tab\tvt\vff\f", true},
      {std::string("nul \0 byte", 10), false},
      {"esc \x1B byte", false},
      {"caf\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildTextPart(c.text, "text/plain").transferEncoding, c.sevenBit ? "7bit" : "base64")
        << c.text.substr(0, 20);
  }
  const MimePart encoded = BuildTextPart("caf\xC3\xA9\n", "text/plain");
  std::string decoded;
  std::string joined = encoded.body;
  // The base64 body is split into CRLF lines, and Base64Decode rejects line breaks, so they are
  // removed before decoding.
  std::erase(joined, '\r');
  std::erase(joined, '\n');
  ASSERT_TRUE(brantic::Base64Decode(joined, decoded));
  EXPECT_EQ(decoded, "caf\xC3\xA9\r\n");
}

TEST(BuildAttachmentPart, NamesTypesAndDisposition) {
  PwxAttachment report{"report.PDF", "", "", false, "%PDF"};
  // The type comes from the extension regardless of case, and the original name is kept.
  const MimePart part = BuildAttachmentPart(report, 0);
  EXPECT_EQ(part.contentType, "application/pdf; name=\"report.PDF\"");
  EXPECT_EQ(part.transferEncoding, "base64");
  EXPECT_EQ(part.disposition, "attachment; filename=\"report.PDF\"");
  EXPECT_EQ(part.body, "JVBERg==\r\n");
  EXPECT_TRUE(part.contentId.empty());

  // Only the last extension counts, and ".gz" is not in the table.
  EXPECT_EQ(BuildAttachmentPart({"archive.tar.gz", "", "", false, ""}, 0).contentType,
            "application/octet-stream; name=\"archive.tar.gz\"");
  // A given type is trimmed and used instead of the extension lookup.
  EXPECT_EQ(BuildAttachmentPart({"x.pdf", " image/png ", "", false, ""}, 0).contentType,
            "image/png; name=\"x.pdf\"");

  // A blank name is replaced by "attachment" plus index + 1, and the inline flag sets the
  // disposition.
  const MimePart unnamed = BuildAttachmentPart({"  ", "", "", true, ""}, 1);
  EXPECT_EQ(unnamed.contentType, "application/octet-stream; name=\"attachment2.bin\"");
  EXPECT_EQ(unnamed.disposition, "inline; filename=\"attachment2.bin\"");
  EXPECT_EQ(unnamed.body, "");
  // An empty body still ends the serialised part with the blank line after the headers.
  EXPECT_EQ(brantic::SerializePart(unnamed).substr(brantic::SerializePart(unnamed).size() - 4), "\r\n\r\n");
}

TEST(MakeBoundary, FirstFreeCandidateThenCheckedFallback) {
  // The same inputs always give the same boundary, and the level changes it.
  EXPECT_EQ(MakeBoundary(kHash, 1, {}), Candidate(1, 0));
  EXPECT_EQ(MakeBoundary(kHash, 1, {}), MakeBoundary(kHash, 1, {}));
  EXPECT_NE(MakeBoundary(kHash, 2, {}), MakeBoundary(kHash, 1, {}));

  MimePart child;
  child.body = "text " + Candidate(1, 0) + " more";
  // Candidate 0 appears in the child body, so attempt 1 is used. A match in the content type also
  // counts.
  EXPECT_EQ(MakeBoundary(kHash, 1, {child}), Candidate(1, 1));
  MimePart typed;
  typed.contentType = "text/plain; x=" + Candidate(1, 0);
  EXPECT_EQ(MakeBoundary(kHash, 1, {typed}), Candidate(1, 1));

  MimePart crowded;
  // Attempts 0 to 15 all appear, so the search falls back to the hashed "fallback" form with "_x"
  // appended.
  for (int attempt = 0; attempt < 16; ++attempt) crowded.body += Candidate(3, attempt) + "\r\n";
  const std::string fallback = "----=_NOLK_" + FormatHex64(Fnv1a64("fallback", kHash)) + "_x";
  EXPECT_EQ(MakeBoundary(kHash, 3, {crowded}), fallback);

  crowded.body += fallback + "\r\n" + fallback + "1\r\n";
  const std::string boundary = MakeBoundary(kHash, 3, {crowded});
  EXPECT_EQ(crowded.body.find(boundary), std::string::npos);
  // The fallback and fallback + "1" are both present, so digits are added until one is absent,
  // giving "2".
  EXPECT_EQ(boundary, fallback + "2");
}

TEST(BuildMultipart, PreambleDelimitersAndClose) {
  const MimePart text = BuildTextPart("Hi", "text/plain");
  MimePart html = BuildTextPart("<p>Hi</p>", "text/html");
  html.body = "<p>Hi</p>";  // no final CRLF: the container adds it before the next delimiter
  const MimePart multipart = BuildMultipart("related", {text, html}, kHash, 2, "text/plain");
  const std::string boundary = Candidate(2, 0);
  EXPECT_EQ(multipart.contentType,
            "multipart/related; boundary=\"" + boundary + "\"; type=\"text/plain\"");
  EXPECT_TRUE(multipart.transferEncoding.empty());
  EXPECT_EQ(multipart.body,
            "This is a multi-part message in MIME format.\r\n"
            "--" + boundary + "\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: 7bit\r\n\r\nHi\r\n"
            "--" + boundary + "\r\n"
            "Content-Type: text/html; charset=utf-8\r\n"
            "Content-Transfer-Encoding: 7bit\r\n\r\n<p>Hi</p>\r\n"
            "--" + boundary + "--\r\n");
}

TEST(BuildMultipart, AVerbatimBodyKeepsItsOwnLastLineEnd) {
  // A delivery report whose data end in CRLF: that CRLF is data, the boundary brings its own.
  const std::string report = "Reporting-MTA: dns; x\r\n\r\nAction: failed\r\n";
  const MimePart status = BuildAttachmentPart({"status.txt", "message/delivery-status", "", false, report}, 0);
  EXPECT_EQ(status.transferEncoding, "7bit");
  EXPECT_EQ(status.body, report);
  const MimePart text = BuildTextPart("line\n", "text/plain");
  const MimePart multipart = BuildMultipart("mixed", {text, status}, kHash, 3, {});
  const std::string boundary = Candidate(3, 0);
  // The text body already ends in CRLF, yet the delimiter adds its own, so a blank line comes
  // before "--".
  EXPECT_NE(multipart.body.find("7bit\r\n\r\nline\r\n\r\n--" + boundary + "\r\n"), std::string::npos) << multipart.body;
  EXPECT_NE(multipart.body.find("\r\n\r\n" + report + "\r\n--" + boundary + "--\r\n"), std::string::npos)
      << multipart.body;
}

// The headers come in a fixed order: type, encoding, disposition, then Content-ID wrapped in angle
// brackets.
TEST(SerializePart, HeaderOrderAndContentId) {
  MimePart part;
  part.contentType = "image/png; name=\"a.png\"";
  part.transferEncoding = "base64";
  part.disposition = "inline; filename=\"a.png\"";
  part.contentId = "img1@x";
  part.body = "AAAA\r\n";
  EXPECT_EQ(brantic::SerializePart(part),
            "Content-Type: image/png; name=\"a.png\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: inline; filename=\"a.png\"\r\n"
            "Content-ID: <img1@x>\r\n\r\nAAAA\r\n");
}

TEST(EncodeBase64Lines, SeventySixCharacterLines) {
  std::string output = "x";
  // The output is appended to, so empty input leaves "x" in place.
  brantic::EncodeBase64Lines("", output);
  EXPECT_EQ(output, "x");
  output.clear();
  // 57 bytes make exactly one 76-character line plus CRLF. A 58th byte adds a padded
  // four-character line.
  brantic::EncodeBase64Lines(std::string(57, 'a'), output);
  EXPECT_EQ(output.size(), 78u);
  EXPECT_EQ(output.substr(76), "\r\n");
  output.clear();
  brantic::EncodeBase64Lines(std::string(58, 'a'), output);
  EXPECT_EQ(output.size(), 78u + 6u);
  EXPECT_EQ(output.substr(78), "YQ==\r\n");
}

TEST(LineEnds, NormaliseAndEnsure) {
  // A lone CR and a lone LF both become CRLF, and "\n\r" counts as two line ends.
  EXPECT_EQ(brantic::NormalizeLineEnds("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(brantic::NormalizeLineEnds(std::string("\0\r", 2)), std::string("\0\r\n", 3));
  const struct {
    std::string in, out;
  } cases[] = {{"", "\r\n"}, {"\n", "\n\r\n"}, {"a\r\n", "a\r\n"}, {"a\r", "a\r\r\n"}};
  for (auto c : cases) {
    brantic::EnsureTrailingCrLf(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(MimeTypeForName, ExtensionTable) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {{"a.png", "image/png"}, {"A.JPEG", "image/jpeg"}, {"a.b.7z", "application/x-7z-compressed"},
               {"mail.eml", "message/rfc822"}, {"x.Msg", "application/vnd.ms-outlook"},
               {"noext", "application/octet-stream"}, {"trailing.", "application/octet-stream"},
               {"a.tar.gz", "application/octet-stream"}, {"", "application/octet-stream"},
               {"notes.LOG", "text/plain"}, {"book.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
  for (const auto& c : cases) EXPECT_EQ(brantic::MimeTypeForName(c.name), c.type) << c.name;
}

}  // namespace
