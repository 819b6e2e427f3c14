#include "mail/mime/display_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WithoutBidiControls, DropsEveryControlAndKeepsTheRest) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"Invoice \xE2\x80\xAE" "fdp.exe", "Invoice fdp.exe"},                               // U+202E
      {"\xD8\x9C" "a\xE2\x80\x8E" "b\xE2\x80\x8F" "c", "abc"},                             // U+061C, U+200E, U+200F
      {"\xE2\x80\xAA" "a\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD" "b", "ab"},                  // U+202A to U+202D
      {"\xE2\x81\xA6" "a\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "a"},                      // U+2066 to U+2069
      // Neighbours of the controls, a character beyond U+FFFF and bytes that are no UTF-8 stay.
      {"\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xF0\x9F\x8E\x89", "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xF0\x9F\x8E\x89"},
      {"\xE2\x80\xFF\xE2", "\xE2\x80\xFF\xE2"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(brantic::WithoutBidiControls(c.text), c.expected) << c.text;
}

}  // namespace
