// JSON escaping and image-tag removal of the conversion manifest.
#include <gtest/gtest.h>

#include "mail/conversion/manifest_text.h"

namespace {

TEST(ManifestText, JsonEscape) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain / text", "plain / text"},
      {"a\"b\\c\td", "a\\\"b\\\\c\\td"},
      {std::string("\b\n\f\r", 4), "\\b\\n\\f\\r"},
      {std::string("\x01\x1F\x7F", 3), "\\u0001\\u001f\x7F"},
      {std::string("\0", 1), "\\u0000"},
      {"\xC3\xA9\xFF", "\xC3\xA9\xFF"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(brantic::JsonEscape(text), escaped) << text;
}

// "<img" matches in any case, including "<imgx", and is removed through the next '>', or to the
// end of the text if none follows. "<image>" and a partial "<im" are kept.
TEST(ManifestText, StripImgTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"a<img src=x>b", "ab"},
      {"<IMG src=x><p>t</p><iMg>", "<p>t</p>"},
      {"keep <i>this</i> <im", "keep <i>this</i> <im"},
      {"before <img src=x never closed", "before "},
      {"<image>", "<image>"},
      {"<imgx>y", "y"},
      {"no tags", "no tags"},
  };
  for (const auto& [html, stripped] : cases) EXPECT_EQ(brantic::StripImgTags(html), stripped) << html;
}

}  // namespace
