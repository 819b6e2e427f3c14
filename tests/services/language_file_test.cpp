/*
 * Checks that language files are turned from bytes into text and then split into key-text pairs,
 * either through DecodeLanguageFile and ParseLanguageText together or through ReadLanguageFile on
 * disk. The cases cover each accepted byte form and mark, bytes with no mark, and the per-line
 * rules for trimming, skipping, escapes and repeated keys.
 */
#include "services/language_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/text.h"
#include "tests/support/scratch_folder.h"

namespace services {
namespace {

// Splits each UTF-16 unit into two bytes in the requested order. U+00E7 becomes E7 00
// little-endian or 00 E7 big-endian, and a character beyond U+FFFF gives two units, so four bytes.
std::string Utf16Bytes(std::wstring_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : platform::WideToUtf16(text)) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

LanguageTexts Parse(std::string_view bytes) { return ParseLanguageText(DecodeLanguageFile(bytes)); }

TEST(LanguageFile, EveryEncodingGivesTheSameTable) {
  const std::wstring text = L"APP_LANGUAGE=Fran\u00E7ais\r\nIDC_START=D\u00E9marrer \U0001F600\nIDC_STOP=Stop";
  const LanguageTexts expected = {{L"APP_LANGUAGE", L"Fran\u00E7ais"},
                                  {L"IDC_START", L"D\u00E9marrer \U0001F600"},
                                  {L"IDC_STOP", L"Stop"}};
  struct Case {
    const char* encoding;
    std::string bytes;
  };
  // The text mixes CR LF and bare LF line ends with a character that needs a surrogate pair, so
  // every byte form must handle both. The trailing "x" makes the byte count odd, and that stray
  // byte is expected to be ignored.
  const Case cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + platform::WideToUtf8(text)},
      {"UTF-16 LE with FF FE", "\xFF\xFE" + Utf16Bytes(text, false)},
      {"UTF-16 LE without a mark", Utf16Bytes(text, false)},
      {"UTF-16 BE with FE FF", "\xFE\xFF" + Utf16Bytes(text, true)},
      {"UTF-16 LE with an odd last byte", Utf16Bytes(text, false) + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes), expected) << c.encoding;
}

// With no mark the bytes are taken as UTF-16, so the ASCII bytes pair up into units that form no
// key-text line. A lone UTF-8 mark leaves no text at all.
TEST(LanguageFile, UnmarkedUtf8IsReadAsUtf16AndYieldsNothing) {
  EXPECT_TRUE(Parse("IDC_START=Go\nIDC_STOP=Stop\n").empty());
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("\xEF\xBB\xBF").empty());
}

TEST(LanguageFile, LineRules) {
  struct Case {
    const char* rule;
    std::wstring text;
    LanguageTexts expected;
  };
  // Only \n and \r are escapes, so "\t" and "\x" stay as written. In "\\n" the first backslash
  // stays plain and the second starts an escape, which gives a backslash followed by a line feed.
  // A CR is dropped only when it comes before LF; a lone CR inside a line or at the end of the
  // file stays in the text.
  const Case cases[] = {
      {"key trimmed, text kept", L"  IDC_START \t= Go  \n", {{L"IDC_START", L" Go  "}}},
      {"split at the first equals sign", L"A=b=c", {{L"A", L"b=c"}}},
      {"skipped lines", L"\n=x\nno equals sign\n\r\n; note\nB=1", {{L"B", L"1"}}},
      {"empty text kept as empty", L"IDC_STOP=\n", {{L"IDC_STOP", L""}}},
      {"escaped line feed", L"A=one\\ntwo", {{L"A", L"one\ntwo"}}},
      {"escaped CR LF", L"A=one\\r\\ntwo", {{L"A", L"one\r\ntwo"}}},
      {"other backslashes plain", L"A=C:\\temp\\x\\\\n", {{L"A", L"C:\\temp\\x\\\n"}}},
      {"CR only before LF dropped", L"A=x\ry\r\nB=z\r", {{L"A", L"x\ry"}, {L"B", L"z\r"}}},
      {"last line wins", L"IDC_START=Go\nIDC_START=Los\n", {{L"IDC_START", L"Los"}}},
      {"keys keep their case", L"app_language=x", {{L"app_language", L"x"}}},
      {"long line", L"A=" + std::wstring(100000, L'x'), {{L"A", std::wstring(100000, L'x')}}},
  };
  for (const Case& c : cases) {
    // Each case is fed as UTF-8 behind its mark, so the text reaches the parser unchanged and only
    // the line rules are under test.
    EXPECT_EQ(Parse("\xEF\xBB\xBF" + platform::WideToUtf8(c.text)), c.expected) << c.rule;
  }
}

TEST(LanguageFile, ReadsAFileAndGivesNothingForAMissingOne) {
  testsupport::ScratchFolder folder;
  const auto path = folder.path() / "de.lan";
  // Written as UTF-16 little-endian behind FF FE with a CR LF line end, so the test reads a file
  // in a form other than the one the line-rule cases use.
  std::ofstream(path, std::ios::binary) << "\xFF\xFE" << Utf16Bytes(L"IDC_START=Los\r\n", false);
  EXPECT_EQ(ReadLanguageFile(path), (LanguageTexts{{L"IDC_START", L"Los"}}));
  EXPECT_TRUE(ReadLanguageFile(folder.path() / "missing.lan").empty());
  EXPECT_TRUE(ReadLanguageFile(folder.path()).empty());  // a folder
}

}  // namespace
}  // namespace services
