/*
 * Exercises the text-decoding layer piece by piece: Base64, quoted-printable and percent decoding,
 * the transfer-body step that chains a transfer decoding with a charset conversion, charset label
 * lookup, conversion to UTF-8, UTF-8 validation and the ASCII-only byte helpers. Each test feeds
 * literal inputs and compares exact bytes, so the expected strings fix the lenient handling of
 * malformed input as well as the standard cases.
 */
#include <string>

#include <gtest/gtest.h>

#include "emlconv/byte_text.h"
#include "emlconv/charsets.h"
#include "emlconv/transfer_decoders.h"

namespace {
using namespace quillfen;

TEST(Base64, Rfc4648VectorsRoundTrip) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    EXPECT_EQ(Base64Decode(encoded), plain);
  }
  // The input holds a NUL, so the string is built with an explicit length of 3; three bytes encode
  // to exactly four characters with no padding.
  EXPECT_EQ(Base64Encode(std::string("\xff\x00\x10", 3)), "/wAQ");
}

TEST(Base64, LineBreaksAndStrayBytesAreSkippedAndDecodingStopsAtPadding) {
  std::string body;
  // Covers every byte value 0 to 255, and values past 255 wrap around; 300 bytes encode to 400
  // characters, which are then wrapped at 76 per line with CRLF.
  for (int i = 0; i < 300; ++i) body += static_cast<char>(i);
  const std::string encoded = Base64Encode(body);
  std::string wrapped;
  for (std::size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
  EXPECT_EQ(Base64Decode(wrapped), body);
  // Spaces and '!' are not Base64 characters, so they are skipped rather than treated as errors.
  EXPECT_EQ(Base64Decode("Zm9v ! Ym Fy"), "foobar");
  // Decoding ends at the first padding, so the group after it is ignored.
  EXPECT_EQ(Base64Decode("Zg==Zm9v"), "f");
  // Two characters without padding still carry one whole byte, but a single leftover character
  // holds fewer than 8 bits and yields nothing.
  EXPECT_EQ(Base64Decode("Zm"), "f");
  EXPECT_EQ(Base64Decode("Z"), "");
  EXPECT_EQ(EncodeWordUtf8B("\xE2\x82\xAC"), "=?UTF-8?B?4oKs?=");
}

TEST(QuotedPrintable, Rfc2045RulesAndLenientEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"caf=E9", "caf\xE9"},
      {"caf=e9", "caf\xE9"},                  // lower-case hex
      {"soft=\r\nbreak", "softbreak"},       // CRLF file
      {"soft=\nbreak", "softbreak"},         // LF file
      {"soft=\rbreak", "softbreak"},         // lone CR
      {"a=Gb", "a=Gb"},                      // not a hex escape: kept
      {"end=", "end="},                      // cut escape
      {"end=4", "end=4"},
      {"=3D=3d", "=="},
      {"line\r\nnext", "line\r\nnext"},       // hard line breaks kept
  };
  // The encoded input is streamed into the failure message, so a failing row can be identified.
  for (const auto& [encoded, decoded] : cases) EXPECT_EQ(QuotedPrintableDecode(encoded), decoded) << encoded;
}

TEST(PercentDecoding, OnlyCompleteEscapesDecode) {
  EXPECT_EQ(PercentDecode("%E2%82%AC.txt"), "\xE2\x82\xAC.txt");
  // A bare '%' and an escape with only one hex digit stay as written, and '+' is not turned into a
  // space.
  EXPECT_EQ(PercentDecode("100% a+b %4"), "100% a+b %4");
  // Invalid hex after '%' is left in place, and decoding carries on with the next escape.
  EXPECT_EQ(PercentDecode("%zz%41"), "%zzA");
}

TEST(TransferBody, DecodesTheEncodingThenTheCharset) {
  // The encoding name is matched after trimming and without regard to case; the decoded high byte
  // is then converted from the named charset into two UTF-8 bytes.
  EXPECT_EQ(DecodeTransferBody("Y2Fm6Q==", " BASE64 ", "iso-8859-1"), "caf\xC3\xA9");
  EXPECT_EQ(DecodeTransferBody("caf=E9", "Quoted-Printable", "windows-1252"), "caf\xC3\xA9");
  // 8bit means no transfer decoding, so the escape stays literal, and its ASCII bytes need no
  // charset change.
  EXPECT_EQ(DecodeTransferBody("caf=E9", "8bit", ""), "caf=E9");
  // An unknown encoding passes the body through unchanged; with an empty charset the invalid UTF-8
  // is still converted, here as Windows-1252.
  EXPECT_EQ(DecodeTransferBody("caf\xE9", "x-unknown", ""), "caf\xC3\xA9");
}

TEST(Charsets, LabelsMapToCodePages) {
  const std::pair<const char*, unsigned> cases[] = {
      {"", 65001},          {" UTF-8 ", 65001},      {"utf8", 65001},        {"US-ASCII", 65001},
      {"koi8-r", 20866},    {"KOI8-U", 21866},       {"windows-1251", 1251}, {"cp866", 866},
      {"iso-8859-15", 28605}, {"ISO-8859-2", 28592}, {"iso-8859-0", 65001},  {"iso-8859-17", 65001},
      {"windows-", 65001},  {"gb2312", 65001},       {"cp12", 65001},        {"windows-99999999999", 65001},
  };
  // Labels with an unsupported number, no number, an overlong number, or a name that is not in the
  // table all map to the same code page as the empty label and UTF-8.
  for (const auto& [label, codePage] : cases) EXPECT_EQ(CharsetToCodePage(label), codePage) << label;
}

TEST(Charsets, ConversionToUtf8) {
  EXPECT_EQ(CharsetToUtf8("h\xC3\xA9", ""), "h\xC3\xA9");                  // valid UTF-8 kept
  EXPECT_EQ(CharsetToUtf8("\xE9\x41", ""), "\xC3\xA9" "A");               // Windows-1252 rescue
  EXPECT_EQ(CharsetToUtf8("\xB1", "iso-8859-2"), "\xC4\x85");             // ą through 28592
  EXPECT_EQ(CharsetToUtf8("\xC3\xA9", "windows-1252"), "\xC3\x83\xC2\xA9");  // always 1252
  EXPECT_EQ(CharsetToUtf8("\x80\x81", "windows-1252"), "\xE2\x82\xAC\xEF\xBF\xBD");  // undefined byte
  EXPECT_EQ(CharsetToUtf8("\xF0\xD2\xC9", "koi8-r"), "\xD0\x9F\xD1\x80\xD0\xB8");
  EXPECT_EQ(CharsetToUtf8("\xC4\xE3", "gb2312"), "\xE4\xBD\xA0");         // a label iconv knows
  EXPECT_EQ(CharsetToUtf8("a\xFF" "b", "utf-8"), "a\xC3\xBF" "b");         // mislabelled 8-bit text
  EXPECT_EQ(CharsetToUtf8("x\xE9", "../../etc/x"), "x\xC3\xA9");          // odd labels never reach iconv
  EXPECT_EQ(CharsetToUtf8("\x82\xA0", "cp932"), "\xE3\x81\x82");
  EXPECT_EQ(CharsetToUtf8("\x82", "cp932"), "\xEF\xBF\xBD");              // cut-off double byte
}

TEST(Charsets, CutOffOrMalformedUtf8IsReadAsWindows1252AsAWhole) {
  // The last sequence is cut off, so the whole input is reread byte by byte, including the valid
  // two-byte sequence before it, not just the bad tail.
  EXPECT_EQ(Utf8OrCp1252("\xC3\xA9\xE2\x82"), "\xC3\x83\xC2\xA9\xC3\xA2\xE2\x80\x9A");
  EXPECT_EQ(Utf8OrCp1252(""), "");
  EXPECT_EQ(Utf8OrCp1252("plain"), "plain");
  // An embedded NUL is kept and does not end the text.
  EXPECT_EQ(Utf8OrCp1252(std::string("\0\xE9", 2)), std::string("\0\xC3\xA9", 3));
}

TEST(Utf8Validation, FollowsTheUnicodeWellFormedTable) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},           {"abc", true},          {"\xC3\xA9", true},        {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true}, {"\x80", false},  {"\xC3", false},           {"\xE2\x82", false},
      {"\xC0\xAF", false},  {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false},  {"\xF4\x90\x80\x80", false},
      {"\xF8\x88\x80\x80\x80", false}, {"\xC3\x28", false},
  };
  // PrintToString shows the bytes escaped, so failing rows stay readable.
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(text);
  // NUL is a well-formed one-byte code point.
  EXPECT_TRUE(IsValidUtf8(std::string("a\0b", 3)));
}

TEST(ByteText, CharacterClassesAreAsciiOnly) {
  EXPECT_EQ(TrimSpaces("\t\v\f a b \r\n"), "a b");
  EXPECT_EQ(TrimSpaces("\xA0x\xA0"), "\xA0x\xA0");  // a high byte is never white space
  EXPECT_EQ(ToLowerAscii("AbC\xC3\x89"), "abc\xC3\x89");
  EXPECT_TRUE(StartsWithNoCase("Content-Type: x", "content-type:"));
  EXPECT_FALSE(StartsWithNoCase("Cont", "content"));
  EXPECT_TRUE(IsAscii("abc\x7F"));
  EXPECT_FALSE(IsAscii("ab\x80"));
  // A long run of near-matches checks that the search still finds the match at the far end,
  // returned as a byte offset.
  EXPECT_EQ(FindBytes(std::string(100000, 'a') + "ab", "ab"), 100000u);
  // A start offset past the end gives npos instead of failing.
  EXPECT_EQ(FindBytes("abc", "c", 5), std::string_view::npos);
}

}  // namespace
