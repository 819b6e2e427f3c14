// Bytes that are not UTF-8 carried through the manifest's JSON parser and back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/pst_writer/raw_json_bytes.h"

namespace {

TEST(RawJsonBytes, RoundTripThroughTheParser) {
  const std::string cases[] = {
      "plain ASCII",
      "caf\xC3\xA9 \xE5\xB1\xB1 \xF0\x9F\x98\x80",          // well-formed UTF-8 stays as it is
      "Windows-1252: \x93quoted\x94 \x97 \xE9t\xE9",        // lone high bytes
      "cut \xE5\xB1",                                        // a sequence cut at the end
      "overlong \xC0\xAF surrogate \xED\xA0\x80 \xF5\x80\x80\x80",
      "carrier \xF4\x8F\xBC\x80 and \xF4\x8F\xBF\xBF",  // characters of the carrier range itself
      std::string("\xFF\x00\xFE", 3),
  };
  for (const std::string& text : cases) {
    const std::string document = "[\"" + text.substr(0, text.find('\0')) + "\"]";
    const std::string protectedText = pstwriter::ProtectRawBytes(document);
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(protectedText)) << text;
    EXPECT_EQ(pstwriter::RestoreRawBytes(parsed[0].get<std::string>()), text.substr(0, text.find('\0')));
    EXPECT_EQ(pstwriter::RestoreRawBytes(pstwriter::ProtectRawBytes(text)), text);
  }
  // Cut into two pieces anywhere, the text is protected as it is whole.
  for (const std::string& text : cases) {
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string carry;
      std::string pieces = pstwriter::ProtectRawBytesPiece(carry, std::string_view(text).substr(0, cut), false);
      pieces += pstwriter::ProtectRawBytesPiece(carry, std::string_view(text).substr(cut), true);
      EXPECT_EQ(pieces, pstwriter::ProtectRawBytes(text)) << text << " cut at " << cut;
    }
  }
  const std::string valid = "caf\xC3\xA9";
  EXPECT_EQ(pstwriter::ProtectRawBytes(valid), valid);
}

}  // namespace
