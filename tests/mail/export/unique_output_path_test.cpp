/*
 * Checks NumberedName, which puts "_N" before a name's last extension and, when the result would
 * exceed kMaxFileNameBytes, shortens the stem on a UTF-8 character boundary while keeping the
 * number and extension whole.
 */
#include "mail/export/unique_output_path.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/export/export_names.h"

namespace {

TEST(NumberedName, NumberGoesBetweenStemAndExtension) {
  // A lone leading dot is not an extension (".profile" becomes ".profile_1"), only the last dot
  // splits ("archive.tar.gz"), and ".." is all stem.
  const struct {
    const char* name;
    uint64_t number;
    const char* expected;
  } cases[] = {
      {"a.pdf", 1, "a_1.pdf"},
      {"README", 2, "README_2"},
      {".profile", 1, ".profile_1"},
      {"name.", 1, "name_1."},
      {"archive.tar.gz", 1, "archive.tar_1.gz"},
      {"..x", 1, "._1.x"},
      {"..", 1, ".._1"},
      {"\u00e9t\u00e9.PDF", 10000, "\u00e9t\u00e9_10000.PDF"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberedName(c.name, c.number), c.expected) << c.name;
}

TEST(NumberedName, ALongSuffixShortensTheStemOnACharacterBoundary) {
  std::string stem;
  while (stem.size() + 2 + 4 + 5 <= kMaxFileNameBytes) stem += "\u00e9";  // two bytes each
  const std::string name = stem + ".pdf";
  ASSERT_LE(name.size() + 5, kMaxFileNameBytes);  // room for "_9999"
  EXPECT_EQ(NumberedName(name, 9999), stem + "_9999.pdf");

  // The nine-digit suffix does not fit beside the full stem, so the stem loses whole two-byte
  // characters. The kept part must be a prefix of stem with an even length, followed by the
  // 14-byte "_123456789.pdf".
  const std::string longer = NumberedName(name, 123456789);
  EXPECT_LE(longer.size(), kMaxFileNameBytes);
  EXPECT_EQ(longer.substr(longer.size() - 14), "_123456789.pdf");
  EXPECT_EQ(stem.rfind(longer.substr(0, longer.size() - 14), 0), 0u);
  EXPECT_EQ((longer.size() - 14) % 2, 0u) << "a character was split";
}

}  // namespace
