/*
 * Checks the text helpers: conversions among UTF-8, wide and UTF-16 strings, including characters
 * beyond the basic plane, U+FFFD in place of malformed input, decoding of little-endian UTF-16
 * bytes, cuts to a UTF-16 unit or byte limit that never split a character, trimming with a given
 * character set, and case mapping that touches ASCII only.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextConversion, RoundTripsEveryPlane) {
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  const std::wstring wide = L"a\u00E9\u20AC\U0001F600";
  EXPECT_EQ(Utf8ToWide(utf8), wide);
  EXPECT_EQ(WideToUtf8(wide), utf8);
  EXPECT_EQ(Utf8ToUtf16(utf8), u"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\u20AC\U0001F600"), utf8);
  EXPECT_EQ(WideToUtf16(wide), u"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(Utf16ToWide(u"a\u00E9\u20AC\U0001F600"), wide);
}

TEST(TextConversion, InvalidInputBecomesReplacementCharacter) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  // One U+FFFD stands for each rejected unit, so an overlong form yields two and an encoded
  // surrogate three, while a lead byte before a non-continuation byte yields one and the next byte
  // is decoded on its own.
  const Case cases[] = {
      {"\xFF", L"\uFFFD"},                  // not a lead byte
      {"\xC3", L"\uFFFD"},                  // truncated
      {"\xC3" "a", L"\uFFFD" L"a"},         // bad continuation keeps the next byte
      {"\xC0\xAF", L"\uFFFD\uFFFD"},        // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
  // A lone high and a lone low surrogate each become the three-byte UTF-8 form of U+FFFD, and the
  // character after the low one survives.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "\xEF\xBF\xBDx");
  // Wide values that are no characters: a surrogate and one beyond U+10FFFF.
  const std::wstring notCharacters{wchar_t(0xD800), wchar_t(0x110000)};
  EXPECT_EQ(WideToUtf8(notCharacters), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf16(notCharacters), u"\uFFFD\uFFFD");
}

TEST(TextConversion, LittleEndianUtf16BytesKeepSurrogatePairs) {
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {std::string("a\0\x3C\xD8\x89\xDF", 6), "a\xF0\x9F\x8E\x89"},  // a U+1F389
      {std::string("\x3D\xD8\x00\xDE!", 5), "\xF0\x9F\x98\x80"},      // U+1F600, odd byte dropped
      {std::string("\x3D\xD8x\0", 4), "\xEF\xBF\xBDx"},                // unpaired high surrogate
      {"", ""},
  };
  // Bytes are read in pairs, low byte first; a trailing odd byte is dropped, and a high surrogate
  // not followed by a low one becomes U+FFFD while the next unit is kept.
  for (const auto& c : cases) EXPECT_EQ(Utf16LeBytesToUtf8(c.bytes), c.utf8);
}

TEST(TextConversion, CountsAndCutsInUtf16Units) {
  const std::wstring wide = L"ab\U0001F600c";  // 2 + 2 + 1 units
  // The wide string holds four characters yet counts 5, because the emoji counts as a surrogate
  // pair, and its UTF-8 form gives the same count.
  EXPECT_EQ(Utf16UnitCount(wide), 5u);
  EXPECT_EQ(Utf16UnitCount(WideToUtf8(wide)), 5u);
  EXPECT_EQ(CutToUtf16Units(wide, 3), L"ab");  // the pair does not fit in one unit
  EXPECT_EQ(CutToUtf16Units(wide, 4), L"ab\U0001F600");
  EXPECT_EQ(CutToUtf16Units(wide, 99), wide);
  EXPECT_EQ(CutUtf8ToUtf16Units(WideToUtf8(wide), 3), "ab");
  EXPECT_EQ(CutUtf8ToUtf16Units(WideToUtf8(wide), 4), WideToUtf8(L"ab\U0001F600"));
}

TEST(TextConversion, ByteCutsEndOnCharacterBoundaries) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC";  // 1 + 2 + 3 bytes
  EXPECT_EQ(CutUtf8ToBytes(text, 0), "");
  EXPECT_EQ(CutUtf8ToBytes(text, 2), "a");
  EXPECT_EQ(CutUtf8ToBytes(text, 3), "a\xC3\xA9");
  // A limit of 5 falls inside the three-byte euro sign, so the cut backs up to the end of the
  // two-byte character, leaving 3 bytes.
  EXPECT_EQ(CutUtf8ToBytes(text, 5), "a\xC3\xA9");
  EXPECT_EQ(CutUtf8ToBytes(text, 6), text);
}

TEST(TextTrim, RemovesOnlyTheGivenCharactersAtEachEnd) {
  EXPECT_EQ(Trim(std::string_view(" \t a b \t"), " \t"), "a b");
  EXPECT_EQ(TrimStart(std::string_view("  a "), " "), "a ");
  EXPECT_EQ(TrimEnd(std::string_view("  a "), " "), "  a");
  EXPECT_EQ(Trim(std::string_view("   "), " "), "");
  EXPECT_EQ(Trim(std::wstring_view(L"\r\n x\ny \v"), L" \r\n\v"), L"x\ny");
  // Only characters listed in the set are removed, so a leading tab stays when just a blank is
  // listed.
  EXPECT_EQ(Trim(std::wstring_view(L"\tx"), L" "), L"\tx");
}

TEST(TextCase, MapsAsciiOnly) {
  // Only A to Z are lowered; the bytes of the non-ASCII letter pass through unchanged.
  EXPECT_EQ(AsciiLower("EN.LAN\xC3\x89"), "en.lan\xC3\x89");
  EXPECT_TRUE(EqualsIgnoreAsciiCase("EN.lan", "en.LAN"));
  // A trailing blank makes the strings unequal, so lengths must match as well as letters.
  EXPECT_FALSE(EqualsIgnoreAsciiCase("en", "en "));
}

}  // namespace
}  // namespace platform
