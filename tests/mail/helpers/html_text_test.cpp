/*
 * Tests HtmlFileToTextFile, which reads an HTML file and writes its readable text. Line breaks and
 * block rows become newlines and entities are decoded. The title and style contents are left out.
 * Each failure, on reading or on writing, sets its own error message.
 */
#include "mail/helpers/html_text.h"

#include <string>

#include <gtest/gtest.h>

#include "mail/helpers/file_helpers.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(HtmlFileToTextFile, WritesReadableText) {
  testsupport::ScratchFolder scratch;
  const fs::path html = scratch.path() / "in.html";
  const fs::path text = scratch.path() / "out.txt";
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<html><body>Hi<br>there \xC3\xBC</body></html>", "Hi\nthere \xC3\xBC\n"},
      // A preview page: each header row on its own line, entities decoded, title and style left out.
      {"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>S &amp; T</title></head><body>"
       "<div style=\"x\"><div><b>From:</b> Ann &lt;a@x&gt;</div><div><b>Date:</b> Mon</div>"
       "<div><b>Subject:</b> S &amp; T</div><hr/></div><style>p{}</style><p>&quot;a&quot;&nbsp;b</p></body></html>",
       "From: Ann <a@x>\nDate: Mon\nSubject: S & T\n\"a\"\xC2\xA0" "b\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileBytes(html, c.html));
    // The error starts as "stale", so a successful conversion must clear it.
    std::string error = "stale";
    ASSERT_TRUE(HtmlFileToTextFile(html, text, error));
    EXPECT_EQ(error, "");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(text, bytes));
    // In the second case, &nbsp; comes out as the two bytes shown rather than as a plain space,
    // and each header div ends up on its own line.
    EXPECT_EQ(bytes, c.text) << c.html;
  }
}

TEST(HtmlFileToTextFile, ReportsEachFailure) {
  testsupport::ScratchFolder scratch;
  const fs::path html = scratch.path() / "in.html";
  std::string error;
  EXPECT_FALSE(HtmlFileToTextFile(scratch.path() / "missing.html", scratch.path() / "out.txt", error));
  EXPECT_EQ(error, "Cannot read HTML for text export.");

  ASSERT_TRUE(WriteFileBytes(html, "<p>x"));
  // Writing the text onto the scratch folder itself fails, and the system's reason is appended
  // after the path.
  EXPECT_FALSE(HtmlFileToTextFile(html, scratch.path(), error)) << "target is a folder";
  EXPECT_EQ(error, "Cannot write text file. Cannot write " + scratch.path().string() + ": Is a directory.");
}

}  // namespace
