#include "mail/eml/embedded_message_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using brantic::EmbeddedMessageFileName;

TEST(EmbeddedMessageFileName, ReplacementsFallbackAndCut) {
  EXPECT_EQ(EmbeddedMessageFileName(""), "Attached message.eml");
  EXPECT_EQ(EmbeddedMessageFileName("a/b: c?"), "a_b_ c_.eml");
  EXPECT_EQ(EmbeddedMessageFileName("\"*<>|\\\t\x1F"), "________.eml");
  EXPECT_EQ(EmbeddedMessageFileName("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xC3\xBC\xC3\x9F" "e.eml");
  EXPECT_EQ(EmbeddedMessageFileName(std::string(130, 'x')), std::string(120, 'x') + ".eml");
  EXPECT_EQ(EmbeddedMessageFileName(".."), "...eml");
  // A right-to-left override would show "Invoice exe.pdf.eml"; a subject of controls alone is empty.
  EXPECT_EQ(EmbeddedMessageFileName("Invoice \xE2\x80\xAE" "fdp.exe"), "Invoice fdp.exe.eml");
  EXPECT_EQ(EmbeddedMessageFileName("\xE2\x80\xAE\xE2\x81\xA6"), "Attached message.eml");
}

TEST(EmbeddedMessageFileName, CutNeverSplitsACharacter) {
  // 119 ASCII bytes, then a two-byte character that would straddle the 120-byte limit.
  EXPECT_EQ(EmbeddedMessageFileName(std::string(119, 'a') + "\xC3\xA9"), std::string(119, 'a') + ".eml");
  std::string euros;
  for (int i = 0; i < 50; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(EmbeddedMessageFileName(euros), euros.substr(0, 120) + ".eml");
  EXPECT_EQ(EmbeddedMessageFileName(std::string(119, 'a') + "\xE2\x82\xAC"), std::string(119, 'a') + ".eml");
}

}  // namespace
