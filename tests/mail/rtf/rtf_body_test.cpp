// The body behind a compressed RTF property: which field it fills, and nothing from a value
// that cannot be read or holds no text.
#include <gtest/gtest.h>

#include "mail/rtf/rtf_body.h"
#include "tests/mail/rtf/compressed_rtf_builder.h"

namespace {

TEST(RtfBody, FillsHtmlOrTextByWhatTheRtfHolds) {
  const struct {
    std::string property;
    std::string html;
    std::string text;
  } cases[] = {
      {testsupport::LiteralCompressedRtfProperty("{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}Hi{\\*\\htmltag </p>}}"),
       "<p>Hi</p>", ""},
      {testsupport::LiteralCompressedRtfProperty("{\\rtf1\\ansi\\fromtext Hi\\par}"), "", "Hi\r\n"},
      {testsupport::StoredRtfProperty("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hi\\par }"), "", "Hi"},
      {testsupport::StoredRtfProperty("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\par\\tab }"), "", ""},
      {testsupport::LiteralCompressedRtfProperty("{\\rtf1 Hi}").substr(0, 20), "", ""},
      {"not compressed RTF at all", "", ""},
  };
  for (const auto& test : cases) {
    const brantic::RtfBody body = brantic::BodyFromCompressedRtf(test.property);
    EXPECT_EQ(body.html, test.html);
    EXPECT_EQ(body.text, test.text);
  }
}

}  // namespace
