/*
 * Checks FormatRegistryText, which writes a RegistryTree as export-format text, and
 * ParseRegistryText, which reads such text back, skipping what it cannot read and keeping the
 * rest. Round trips on a tree holding every kind of value must give back an equal tree and
 * identical text. Exact-output tests fix the written form, and the parsing tests feed hand-edited,
 * damaged and randomly broken text.
 */
#include "platform/registry_text.h"

#include <random>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Builds a value from any type number and raw bytes, for values whose bytes do not fit their type.
RegistryValue Bytes(RegistryType type, std::vector<std::uint8_t> data) { return RegistryValue{type, std::move(data)}; }

// CreateKey returns the new or existing key; whether it was new is ignored.
RegistryKeyData& Key(RegistryTree& tree, std::string_view path) {
  bool created = false;
  return tree.CreateKey(path, created);
}

// A tree with every kind of value the file must carry.
RegistryTree SampleTree() {
  RegistryTree tree;
  RegistryKeyData& settings = Key(tree, "Software\\kestrelvan\\PWX");
  settings.SetValue("", StringValue(L"default"));
  settings.SetValue("Locale", StringValue(L"Fran\u00e7ais"));
  settings.SetValue("quote\"and\\slash", StringValue(L"C:\\dir\\\"x\""));
  settings.SetValue("empty", StringValue(L""));
  settings.SetValue("disableUpdates", DwordValue(0x2a));
  settings.SetValue("lastUpdate", BinaryValue(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 0xff}));
  settings.SetValue("noBytes", BinaryValue({}));
  // Bytes that are not clean text, a dword of two bytes and a type number outside the named ones
  // must all survive the round trip unchanged.
  settings.SetValue("colorTheme", Bytes(RegistryType::String, {1, 0, 0, 0}));
  settings.SetValue("oddText", Bytes(RegistryType::String, {0x41}));
  settings.SetValue("shortDword", Bytes(RegistryType::Dword, {1, 2}));
  settings.SetValue("qword", Bytes(static_cast<RegistryType>(0xb), {1, 0, 0, 0, 0, 0, 0, 0}));
  settings.SetValue("emoji\xF0\x9F\x98\x80", StringValue(L"\U0001F600 tab\there"));
  std::vector<std::uint8_t> longBinary(100);
  // i * 7 wraps to a byte, so index 40 holds 280 - 256 = 24.
  for (std::size_t i = 0; i < longBinary.size(); ++i) longBinary[i] = static_cast<std::uint8_t>(i * 7);
  settings.SetValue("long", BinaryValue(longBinary));
  Key(tree, "Software\\Empty Key");
  Key(tree, "Software\\kestrelvan\\PWX\\Theme").SetValue("state", DwordValue(1));
  Key(tree, "").SetValue("atRoot", StringValue(L"x"));
  return tree;
}

TEST(RegistryText, RoundTripKeepsEveryValueAndIsStable) {
  const RegistryTree tree = SampleTree();
  const std::string text = FormatRegistryText(tree);
  EXPECT_TRUE(ParseRegistryText(text) == tree) << text;
  // Formatting the parsed tree gives the same text again, so rewriting a file is stable.
  EXPECT_EQ(FormatRegistryText(ParseRegistryText(text)), text);
}

TEST(RegistryText, WritesTheExportFormatAPersonCanRead) {
  RegistryTree tree;
  RegistryKeyData& key = Key(tree, "Software\\kestrelvan\\PWX");
  key.SetValue("", StringValue(L"d"));
  key.SetValue("Path", StringValue(L"C:\\a \"b\""));
  key.SetValue("empty", StringValue(L""));
  key.SetValue("n", DwordValue(42));
  key.SetValue("bin", BinaryValue(std::vector<std::uint8_t>{0, 0xab}));
  key.SetValue("flag", Bytes(RegistryType::String, {1, 0, 0, 0}));
  // In the expected text, the default value is written as @, backslashes and quotes are escaped,
  // and a dword takes eight lowercase hex digits (42 gives 0000002a). String bytes that are not
  // clean text become hex(1), carrying the type number.
  EXPECT_EQ(FormatRegistryText(tree),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\kestrelvan]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\kestrelvan\\PWX]\n"
            "@=\"d\"\n"
            "\"Path\"=\"C:\\\\a \\\"b\\\"\"\n"
            "\"empty\"=\"\"\n"
            "\"n\"=dword:0000002a\n"
            "\"bin\"=hex:00,ab\n"
            "\"flag\"=hex(1):01,00,00,00\n"
            "\n");
}

TEST(RegistryText, LongBinaryIsContinuedOverLines) {
  RegistryTree tree;
  Key(tree, "K").SetValue("long", BinaryValue(std::vector<std::uint8_t>(60, 0x11)));
  const std::string text = FormatRegistryText(tree);
  std::size_t start = text.find("\"long\"");
  int lines = 0;
  // Walks the value's lines, counting each until one does not end in a backslash. Sixty bytes
  // written as "11," take about 180 characters, so they need three lines of at most 80.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos && end > start; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    ++lines;
    if (!line.ends_with("\\")) break;
  }
  EXPECT_EQ(lines, 3);
  EXPECT_TRUE(ParseRegistryText(text) == tree);
}

TEST(RegistryText, ReadsAHandEditedFile) {
  const std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "; a comment\r\n"
      "\r\n"
      "[hkey_current_user\\Software\\PWX]\r\n"
      "  \"spaced\" = \"C:\\dir\\file\"  \r\n"
      "\"Number\"=DWORD:FF\r\n"
      "\"bytes\"=hex: 01 , 2,\\\r\n"
      "      03,\r\n"
      "@=\"root default\"\r\n"
      "\"spaced\"=\"second wins\"\r\n";
  // The BOM, CRLF endings, comment, lowercase root name, spaces around names, a short uppercase
  // DWORD, spaced hex with a continuation and a repeated name are all accepted. The later "spaced"
  // replaces the earlier one, leaving four values.
  const RegistryTree tree = ParseRegistryText(text);
  const RegistryKeyData* key = tree.FindKey("SOFTWARE\\pwx");
  ASSERT_NE(key, nullptr);
  // The key keeps the spelling from the file, and its parent Software exists without a section of
  // its own.
  EXPECT_EQ(key->path, "Software\\PWX");
  ASSERT_EQ(key->values.size(), 4u);
  EXPECT_EQ(*key->FindValue("SPACED"), StringValue(L"second wins"));
  EXPECT_EQ(*key->FindValue("number"), DwordValue(0xff));
  EXPECT_EQ(*key->FindValue("bytes"), BinaryValue(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(*key->FindValue(""), StringValue(L"root default"));
  EXPECT_TRUE(tree.FindKey("Software") != nullptr);
}

TEST(RegistryText, ReadsUnescapedBackslashesAsThemselves) {
  const RegistryTree tree = ParseRegistryText("[HKEY_CURRENT_USER\\K]\n\"p\"=\"C:\\dir\\\\x\"\n");
  // Only the doubled backslash is an escape; the single one before "dir" stays a backslash.
  EXPECT_EQ(*tree.FindKey("K")->FindValue("p"), StringValue(L"C:\\dir\\x"));
}

TEST(RegistryText, SkipsWhatItCannotReadAndKeepsTheRest) {
  const char* const damaged[] = {
      "\"unclosed=\"x\"",
      "\"v\"=\"unclosed",
      "\"v\"=\"x\" trailing",
      "\"v\"=dword:123456789",
      "\"v\"=dword:xyz",
      "\"v\"=dword:",
      "\"v\"=hex:0g,01",
      "\"v\"=hex:100",
      "\"v\"=hex(zz):00",
      "\"v\"=hex(1:00",
      "\"v\"=-",
      "\"v\" \"w\"",
      "\"ctl\x01name\"=dword:00000001",
      "garbage \xff\xfe line",
  };
  for (const char* line : damaged) {
    // Each damaged line sits between two good values, and only that line may be lost. The cases
    // include a dword of nine hex digits and a hex byte above 0xff.
    const std::string text = std::string("[HKEY_CURRENT_USER\\K]\n\"before\"=dword:00000001\n") + line +
                             "\n\"after\"=dword:00000002\n";
    const RegistryTree tree = ParseRegistryText(text);
    const RegistryKeyData* key = tree.FindKey("K");
    ASSERT_NE(key, nullptr) << line;
    EXPECT_EQ(key->values.size(), 2u) << line;
    EXPECT_NE(key->FindValue("before"), nullptr) << line;
    EXPECT_NE(key->FindValue("after"), nullptr) << line;
  }
}

TEST(RegistryText, AHexListEndingInABackslashTakesTheNextLine) {
  const RegistryTree tree = ParseRegistryText("[HKEY_CURRENT_USER\\K]\n\"v\"=hex:01,\\\n\"after\"=dword:00000002\n");
  // The continuation pulls the "after" line into the hex list, which then fails, so neither value
  // is kept.
  EXPECT_TRUE(tree.FindKey("K")->values.empty());
}

TEST(RegistryText, SkipsForeignAndDeletingSectionsAndValuesOutsideSections) {
  const RegistryTree tree = ParseRegistryText(
      "\"orphan\"=dword:00000001\n"
      "[HKEY_LOCAL_MACHINE\\Software]\n\"machine\"=dword:00000001\n"
      "[-HKEY_CURRENT_USER\\Gone]\n\"gone\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\a\\\\b]\n\"badPath\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Kept]\n\"kept\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Unclosed\n\"lost\"=dword:00000001\n");
  // Values outside sections, under another root, or under a deleting or malformed section header
  // are all dropped; none lands in the root or in Kept.
  ASSERT_EQ(tree.Keys().size(), 2u);  // the root and "Kept"
  EXPECT_TRUE(tree.FindKey("")->values.empty());
  EXPECT_EQ(tree.FindKey("Kept")->values.size(), 1u);
}

TEST(RegistryText, SurvivesRandomDamage) {
  const std::string text = FormatRegistryText(SampleTree());
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = text;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < edits; ++i) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = static_cast<char>(random()); break;
        case 1: damaged.erase(at, random() % 16); break;
        default: damaged.resize(at); break;
      }
      // An empty string is replaced so that the next random() % damaged.size() never divides by
      // zero.
      if (damaged.empty()) damaged = "[";
    }
    const RegistryTree tree = ParseRegistryText(damaged);
    // Whatever the damage, the tree that is read must format and parse back to itself.
    EXPECT_TRUE(ParseRegistryText(FormatRegistryText(tree)) == tree);
  }
}

}  // namespace
}  // namespace platform
