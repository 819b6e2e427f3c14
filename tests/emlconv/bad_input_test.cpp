/*
 * Feeds hostile mail text to every reading road, the content reader, the tolerant parser and the
 * repair and strip rebuilders, and expects each to return. Only the two readers' success is
 * asserted; the rebuilders' results are not looked at. The cases cover huge lines and parameters,
 * boundaries that prefix one another or never appear, NUL bytes, invalid UTF-8, deep and wide
 * nesting, and show that empty text is the only input the content reader refuses.
 */
#include <string>

#include <gtest/gtest.h>

#include "emlconv/eml_reading.h"
#include "emlconv/eml_rebuild.h"
#include "emlconv/tolerant_reader.h"

namespace {
using namespace quillfen;

// Every road on the same hostile text: a result, never a crash or a hang.
void ReadEveryRoad(const std::string& text) {
  EmlContent content;
  EXPECT_TRUE(ReadEmlText(text, content));
  TolerantMessage tolerant;
  EXPECT_TRUE(TolerantParse(text, tolerant));
  std::string rebuilt;
  // The rebuilt text is not checked; these two calls only have to come back.
  RepairEml(text, rebuilt);
  StripEml(text, rebuilt);
}

TEST(BadInput, HugeHeaderLinesAndParameters) {
  // 135 KiB of x, used as the From value, inside a quoted boundary with a stray apostrophe, and as
  // a boundary line.
  const std::string big(135 * 1024, 'x');
  ReadEveryRoad("From: " + big + "\nContent-Type: multipart/mixed; boundary=\"" + big + "'\"\n\n--" + big + "\nx\n");
  // 200000 empty parameters, then an RFC 2231 name* parameter made only of percent signs.
  ReadEveryRoad("Content-Type: text/plain;" + std::string(200000, ';') + " name*=" + std::string(100000, '%'));
}

TEST(BadInput, BoundariesThatPrefixEachOtherAndNoBoundaryLines) {
  std::string prefixes = "From: a@b.c\nContent-Type: multipart/mixed; boundary=a\n\n";
  // Each level's boundary is one 'a' longer than its parent's, so every inner boundary line also
  // begins with every outer boundary; 1999 levels in all.
  for (int i = 1; i < 2000; ++i) {
    prefixes += "--" + std::string(i, 'a') + "\nContent-Type: multipart/mixed; boundary=" + std::string(i + 1, 'a') + "\n\n";
  }
  ReadEveryRoad(prefixes);
  std::string lonely = "From: a@b.c\nContent-Type: multipart/mixed; boundary=\"q'\"\n\n";
  // 50000 lines under a boundary that never appears.
  for (int i = 0; i < 50000; ++i) lonely += "no boundary line at all\n";
  ReadEveryRoad(lonely);
  // A boundary of 100000 dashes over a body of 300000 dashes.
  ReadEveryRoad("Content-Type: multipart/mixed; boundary=" + std::string(100000, '-') + "\n\n" + std::string(300000, '-'));
}

TEST(BadInput, NulBytesInvalidUtf8AndDeepNesting) {
  // NULs in the From, in the Subject and before the body, and bytes that are not valid UTF-8.
  static constexpr char kNulsAndBadUtf8[] = "From: a\0@b.c\nSubject: \0\xFF\xFE\xC0\n\n\0body\xED\xA0\x80";
  // The explicit length keeps the NULs a C string would stop at; sizeof less one drops the closing
  // NUL.
  ReadEveryRoad(std::string(kNulsAndBadUtf8, sizeof kNulsAndBadUtf8 - 1));
  std::string deep;
  // 3000 nested multipart headers that all reuse boundary b.
  for (int i = 0; i < 3000; ++i) deep += "Content-Type: multipart/mixed; boundary=b\n\n--b\n";
  ReadEveryRoad(deep);
  std::string wide = "From: a@b.c\nContent-Type: multipart/mixed; boundary=b\n\n";
  // 12000 sibling attachment parts under one boundary.
  for (int i = 0; i < 12000; ++i) wide += "--b\nContent-Disposition: attachment\n\nx\n";
  ReadEveryRoad(wide);
  EmlContent content;
  ASSERT_TRUE(ReadEmlText(wide, content));
  // The content reader lists at most kMaxTolerantParts attachment names, however many parts there
  // are.
  EXPECT_LE(content.attachmentNames.size(), kMaxTolerantParts);
}

// An empty string is refused; a lone newline or a single character is read.
TEST(BadInput, EmptyTextIsTheOnlyFailure) {
  EmlContent content;
  EXPECT_FALSE(ReadEmlText("", content));
  EXPECT_TRUE(ReadEmlText("\n", content));
  EXPECT_TRUE(ReadEmlText("x", content));
}

}  // namespace
