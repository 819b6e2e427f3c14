/*
 * Tests for decoding header text. DecodeHeaderText replaces each encoded word it can parse and
 * convert, and keeps any word it cannot exactly as written. ParseEncodedWord finds the charset,
 * encoding and text of a single word. Base64Decode and DecodeQEncoding turn that text into bytes,
 * and CodePageForCharset with CodePageToUtf8 turn those bytes into UTF-8.
 */
#include "mail/mime/encoded_words.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/mime/base64.h"
#include "mail/mime/code_pages.h"

namespace {

using brantic::CodePageForCharset;
using brantic::CodePageToUtf8;
using brantic::DecodeHeaderText;

// White space between two decoded words is dropped. White space next to plain text is kept. An
// unknown charset, a bad payload or a blank inside a word keeps that word literal, and each
// neighbouring word is still decoded on its own.
TEST(DecodeHeaderText, DecodedWordsAndTheWhiteSpaceAroundThem) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain = text ?", "plain = text ?"},
      {"=?utf-8?Q?J=C3=B6rg?= =?utf-8?B?QsO2cmc=?=", "J\xC3\xB6rgB\xC3\xB6rg"},
      {"Re:  =?UTF-8?Q?a_b?=  end ", "Re:  a b  end "},
      {"=?x-unknown?Q?abc?=", "=?x-unknown?Q?abc?="},
      {"=?x-unknown?Q?abc?= =?utf-8?Q?d?=", "=?x-unknown?Q?abc?= d"},
      {"=?utf-8?Q?ok?= =?utf-8?B?#?=", "=?utf-8?Q?ok?= =?utf-8?B?#?="},
      {"=?utf-8?B?two words?=", "=?utf-8?B?two words?="},
      {"=?iso-8859-1?q?caf=E9?=", "caf\xC3\xA9"},
      {"=?windows-1251?B?7/Do4uXy?=", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"=?iso-8859-10?Q?abc?=", "=?iso-8859-10?Q?abc?="},
      {"=?utf-16be?B?AEEAQg==?=", "AB"},
      {"=?UTF-8*en?Q?x?=", "x"},
      {"a=?utf-8?Q?b?=c", "abc"},
      {"=?utf-8?Q?" "?=", ""},
      {"=?", "=?"},
      {"=?utf-8?Q?a?", "=?utf-8?Q?a?"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHeaderText(c.in), c.out) << c.in;
}

TEST(ParseEncodedWord, ShapeRules) {
  brantic::EncodedWord word;
  // The scan starts at offset 2, where the word begins, and not at the start of the string.
  ASSERT_TRUE(brantic::ParseEncodedWord("x =?us-ascii?q?a_b?= y", 2, word));
  EXPECT_EQ(word.charset, "us-ascii");
  EXPECT_EQ(word.encoding, 'q');
  EXPECT_EQ(word.text, "a_b");
  // The end is one past the closing "?=": the word starts at 2 and is 18 bytes long, so 2 + 18 =
  // 20.
  EXPECT_EQ(word.end, 20u);
  // These are rejected: an empty charset, an encoding other than B or Q, a word with no closing
  // "?=", a missing "?" after the encoding, an extra "?" in the text, a blank in the charset, a
  // cut-off word and a bare "=?".
  for (const char* text : {"=??Q?a?=", "=?u?X?a?=", "=?u?Q", "=?u?Qa?=", "=?u?Q?a?b?=", "=?u v?Q?a?=",
                           "=?u?Q?a", "=?"}) {
    EXPECT_FALSE(brantic::ParseEncodedWord(text, 0, word)) << text;
  }
  // Offset 9 equals the string's length and offset 99 lies past it, so both fail instead of
  // reading out of range.
  EXPECT_FALSE(brantic::ParseEncodedWord("=?u?Q?a?=", 9, word));
  EXPECT_FALSE(brantic::ParseEncodedWord("=?u?Q?a?=", 99, word));
}

// Padding is optional, but a third "=", a lone leftover character, a blank, a newline or a
// character outside the standard alphabet is rejected. A lone "=" decodes to nothing.
TEST(Base64Decode, StrictAlphabetAndPadding) {
  const struct {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {{"", true, ""},           {"Zg==", true, "f"},   {"Zg", true, "f"},
               {"Zm8=", true, "fo"},     {"Zm9v", true, "foo"}, {"Zg===", false, ""},
               {"Z", false, ""},         {"Zm9v Zg==", false, ""}, {"Zg=a", false, ""},
               {"Zm9\n", false, ""},     {"Zm-v", false, ""},   {"=", true, ""}};
  for (const auto& c : cases) {
    // The marker value shows that a failed decode leaves the output untouched.
    std::string output = "unchanged";
    EXPECT_EQ(brantic::Base64Decode(c.text, output), c.ok) << c.text;
    EXPECT_EQ(output, c.ok ? c.bytes : "unchanged") << c.text;
  }
  // A round trip over all 256 byte values checks that the encoder and the decoder agree on every
  // byte.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string back;
  ASSERT_TRUE(brantic::Base64Decode(brantic::Base64Encode(all), back));
  EXPECT_EQ(back, all);
}

TEST(DecodeQEncoding, UnderscoresAndHexPairs) {
  // An underscore becomes a blank, and hex pairs decode in either letter case. A trailing "=4"
  // with only one digit stays as it is.
  EXPECT_EQ(brantic::DecodeQEncoding("a_b=3D=3dc=4"), "a b==c=4");
  // An "=" that is not followed by two hex digits stays literal, and decoding goes on after it.
  EXPECT_EQ(brantic::DecodeQEncoding("=G1=="), "=G1==");
  // "=00" yields a real NUL byte, so the result is not cut short at that byte.
  EXPECT_EQ(brantic::DecodeQEncoding("=00"), std::string(1, '\0'));
}

// Names are matched without regard to case, after trimming blanks and quotes and dropping a
// "*language" suffix. The cp, x-cp, windows and ibm prefixes followed by digits give the number as
// the code page. A zero code page, a number that is too long, a name not in the table and an empty
// name all give 0.
TEST(CodePageForCharset, TableDigitsAndUnknownNames) {
  const struct {
    const char* name;
    unsigned codePage;
  } cases[] = {{"UTF-8", 65001},       {" utf8 ", 65001},     {"windows-1251", 1251},
               {"cp1251", 1251},       {"x-cp1250", 1250},    {"ibm437", 437},
               {"ms932", 932},         {"\"koi8-r\"", 20866}, {"iso-8859-1*en", 28591},
               {"iso-8859-10", 0},     {"latin2", 0},         {"cp0", 0},
               {"windows-123456", 0},  {"", 0},               {"x-unknown", 0},
               {"ks_c_5601-1987", 949}, {"unicode", 1200},    {"gb18030", 54936}};
  for (const auto& c : cases) EXPECT_EQ(CodePageForCharset(c.name), c.codePage) << c.name;
}

TEST(CodePageToUtf8, ConversionsAndReplacementCharacters) {
  std::string output = "kept";
  // Code page 0 and an unknown code page both fail and leave the output as it was.
  EXPECT_FALSE(CodePageToUtf8(0, "abc", output));
  EXPECT_EQ(output, "kept");
  EXPECT_FALSE(CodePageToUtf8(99999, "abc", output));
  EXPECT_EQ(output, "kept");
  // Empty input converts to empty output, replacing whatever the output held before.
  ASSERT_TRUE(CodePageToUtf8(28591, "", output));
  EXPECT_EQ(output, "");
  const struct {
    unsigned codePage;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {65001, "\xFF raw", "\xFF raw"},
      {1200, std::string("A\0\xAC\x20\x42", 5), "A\xE2\x82\xAC"},
      {1201, std::string("\0A\x20\xAC", 4), "A\xE2\x82\xAC"},
      {1252, "\x80\x81x", "\xE2\x82\xAC\xEF\xBF\xBDx"},
      {20127, "a\xE9", "a\xEF\xBF\xBD"},
      {932, "\x82\xA0", "\xE3\x81\x82"},
      {932, "ab\x82", "ab\xEF\xBF\xBD"},
      {866, "\xAF", "\xD0\xBF"},
      {50220, "\x1B$B$\"\x1B(B", "\xE3\x81\x82"},
  };
  for (const auto& c : cases) {
    output.clear();
    ASSERT_TRUE(CodePageToUtf8(c.codePage, c.bytes, output)) << c.codePage;
    EXPECT_EQ(output, c.utf8) << c.codePage;
  }
}

}  // namespace
