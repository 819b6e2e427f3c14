// Break opportunities go into long words of a page's text, and nowhere else.
#include "mail/helpers/word_breaks.h"

#include <gtest/gtest.h>

namespace {

// A word of n letters and digits.
std::string Word(std::size_t n) {
  std::string word;
  for (std::size_t i = 0; i < n; ++i) word += "abcdefghij0123456789"[i % 20];
  return word;
}

TEST(BreakLongWords, OnlyLongWordsOfTheTextGetBreaks) {
  const std::string w20 = Word(20);
  const std::string long65 = Word(65);
  const std::string broken65 = w20 + "<wbr>" + w20 + "<wbr>" + w20 + "<wbr>" + "abcde";
  const std::string euro = "\xe2\x82\xac";  // three bytes, one character
  const struct {
    std::string html;
    std::string broken;  // empty: nothing to break
  } cases[] = {
      {"<p>" + Word(64) + " " + Word(64) + "</p>", ""},
      {"<p>" + long65 + "</p>", "<p>" + broken65 + "</p>"},
      {long65 + "\n" + long65, broken65 + "\n" + broken65},
      // Inside markup and text that is not markup: left alone, whatever the case of the name.
      {"<a href=\"" + long65 + "\" title='>" + long65 + "'>x</a>", ""},
      {"<!-- " + long65 + " -->", ""},
      {"<SCRIPT>var a='" + long65 + "';</script><style>." + long65 + "{}</STYLE><title>" + long65 + "</title>", ""},
      {"<textarea>" + long65 + "</textarea><p>" + long65, "<textarea>" + long65 + "</textarea><p>" + broken65},
      {"<scripts>" + long65, "<scripts>" + broken65},
      // A reference and a UTF-8 sequence count as one character and are never split.
      {Word(19) + "&amp;" + Word(45), Word(19) + "&amp;<wbr>" + Word(20) + "<wbr>" + Word(20) + "<wbr>" + Word(5)},
      {Word(19) + euro + Word(45), Word(19) + euro + "<wbr>" + Word(20) + "<wbr>" + Word(20) + "<wbr>" + Word(5)},
      // A '<' that opens no tag is text; a tag ends a word.
      {Word(40) + "<3" + Word(40), ""},
      {Word(40) + "<b>" + Word(40) + "</b>", ""},
      // Cut short: the open tag or comment runs to the end.
      {"<p title=\"" + long65, ""},
      {"<!-- " + long65, ""},
      {"<script>" + long65, ""},
  };
  for (const auto& c : cases) {
    std::string broken = "untouched";
    EXPECT_EQ(BreakLongWords(c.html, broken), !c.broken.empty()) << c.html;
    EXPECT_EQ(broken, c.broken.empty() ? "untouched" : c.broken) << c.html;
  }
}

}  // namespace
