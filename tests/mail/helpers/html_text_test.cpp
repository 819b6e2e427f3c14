#include "mail/helpers/html_text.h"

#include <string>

#include <gtest/gtest.h>

#include "mail/helpers/file_helpers.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(StripHtmlTags, DropsTagsAndBreaksOnlyOnExactBrAndP) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"a<br>b", "a\nb"},
      {"a<BR>b", "a\nb"},
      {"a<br>", "a"},  // no line feed for a tag at the very end
      {"<p>x</p>y", "\nxy"},
      {"<P>x", "\nx"},
      {"x<b>bold</b>", "xbold"},
      {"a<Br>b<br/>c<p class=x>d", "abcd"},
      {"1 &amp;  2 > 3", "1 &amp;  2  3"},
      {"kept<never closed", "kept"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripHtmlTags(c.html), c.text) << c.html;
}

TEST(HtmlFileToTextFile, WritesTheStrippedText) {
  testsupport::ScratchFolder scratch;
  const fs::path html = scratch.path() / "in.html";
  const fs::path text = scratch.path() / "out.txt";
  ASSERT_TRUE(WriteFileBytes(html, "<html><body>Hi<br>there \xC3\xBC</body></html>"));
  std::string error = "stale";
  ASSERT_TRUE(HtmlFileToTextFile(html, text, error));
  EXPECT_EQ(error, "");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(text, bytes));
  EXPECT_EQ(bytes, "Hi\nthere \xC3\xBC");
}

TEST(HtmlFileToTextFile, ReportsEachFailure) {
  testsupport::ScratchFolder scratch;
  const fs::path html = scratch.path() / "in.html";
  std::string error;
  EXPECT_FALSE(HtmlFileToTextFile(scratch.path() / "missing.html", scratch.path() / "out.txt", error));
  EXPECT_EQ(error, "Cannot read HTML for text export.");

  ASSERT_TRUE(WriteFileBytes(html, "<p>x"));
  EXPECT_FALSE(HtmlFileToTextFile(html, scratch.path(), error)) << "target is a folder";
  EXPECT_EQ(error, "Cannot write text file.");
}

}  // namespace
