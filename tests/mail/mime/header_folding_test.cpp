/*
 * Tests for header folding. FormatHeader trims the name and the value, turns CR and LF into
 * blanks, splits the value with SplitWords, and adds each word through AppendFoldedToken. That
 * function starts a new CRLF-plus-blank line when a word would cross the line limit, and cuts an
 * over-long plain word at positions that Utf8PrefixEnd keeps on character boundaries. The helpers
 * split the output back into physical lines and unfold it, so a test can compare its words with
 * the input.
 */
#include "mail/mime/header_folding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mail/mime/random_text.h"

namespace {

using brantic::AppendFoldedToken;
using brantic::FormatHeader;
using brantic::SplitWords;
using brantic::Utf8PrefixEnd;

std::vector<std::string> PhysicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", pos);
    // The last piece is always added, so output ending in CRLF yields an empty last line.
    lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) return lines;
    pos = end + 2;
  }
}

std::string JoinedWords(const std::string& value) {
  std::string joined;
  // Separators are dropped and each word is joined with one blank, so two values that differ only
  // in their white space compare equal.
  for (const auto& [separator, word] : SplitWords(value)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  return joined;
}

// The value as a reader sees it after unfolding, with each white-space run as one blank.
std::string UnfoldedWords(const std::string& header) {
  // Everything up to and including the first colon is the name, so only the value is compared.
  std::string unfolded = header.substr(header.find(':') + 1);
  // Only the CRLF pairs are removed. The blank that starts each continuation stays, and SplitWords
  // treats it as a separator.
  for (std::size_t pos; (pos = unfolded.find("\r\n")) != std::string::npos;) unfolded.erase(pos, 2);
  return JoinedWords(unfolded);
}

// Every line within 998 bytes, every continuation starting with exactly one blank.
void ExpectWellFolded(const std::string& header) {
  const std::vector<std::string> lines = PhysicalLines(header);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), brantic::kMaxHeaderLineBytes) << "line " << i;
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos);
    if (i > 0) {
      // A continuation must hold more than its leading blank, so no line is white space only.
      ASSERT_GE(lines[i].size(), 2u) << "line " << i;
      EXPECT_EQ(lines[i][0], ' ');
      EXPECT_NE(lines[i][1], ' ');
      EXPECT_NE(lines[i][1], '\t');
    }
  }
}

TEST(FormatHeader, ShortValuesAndEmptyValue) {
  EXPECT_EQ(FormatHeader("Subject", "Hello world"), "Subject: Hello world");
  // The name is trimmed. The value loses its trailing white space but keeps the inner runs as they
  // are.
  EXPECT_EQ(FormatHeader(" To ", "a  \tb  "), "To: a  \tb");
  // An empty or blank value gives the name and colon with nothing after them.
  EXPECT_EQ(FormatHeader("X-Empty", ""), "X-Empty:");
  EXPECT_EQ(FormatHeader("X-Blank", "   "), "X-Blank:");
  // CR and LF in the name or the value each become a blank, so the text never starts a second
  // header line.
  EXPECT_EQ(FormatHeader("Sub\r\nject", "a\r\nBcc: evil@example.com"), "Sub  ject: a  Bcc: evil@example.com");
}

TEST(FormatHeader, TwoHundredShortWordsFoldAt78Columns) {
  std::string value;
  for (int i = 0; i < 200; ++i) value += (i ? " w" : "w") + std::to_string(i);
  const std::string header = FormatHeader("Subject", value);
  const std::vector<std::string> lines = PhysicalLines(header);
  ASSERT_GT(lines.size(), 10u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 78u) << line;
  ExpectWellFolded(header);
  EXPECT_EQ(UnfoldedWords(header), value);
}

TEST(FormatHeader, LongFirstWordStaysOnTheNameLineLaterOneGetsItsOwnLine) {
  const std::string longWord(100, 'x');
  // A word that follows the name stays on the name line even past 78 columns. The next word goes
  // to a new line.
  EXPECT_EQ(FormatHeader("References", longWord + " b"), "References: " + longWord + "\r\n b");
  // A long word later in the value is moved to a line of its own instead of being cut.
  EXPECT_EQ(FormatHeader("References", "a " + longWord + " b"),
            "References: a\r\n " + longWord + "\r\n b");
}

TEST(FormatHeader, OverlongWordIsCutOnCharacterBoundaries) {
  std::string word;
  // The word's 2,100 bytes exceed the line limit, so it must be cut.
  for (int i = 0; i < 700; ++i) word += "\xE2\x82\xAC";  // 2,100 bytes of three-byte characters
  const std::string header = FormatHeader("X-Long", "a " + word);
  ExpectWellFolded(header);
  for (const std::string& line : PhysicalLines(header)) {
    const std::string text = line.substr(line.find_first_not_of(' '));
    // The name line and the line holding "a" are skipped, so only the pieces of the long word are
    // checked.
    if (text.starts_with("X-Long") || text == "a") continue;
    EXPECT_EQ(text.size() % 3, 0u) << "a line ends inside a character";
  }
  std::string rejoined;
  // Dropping the first byte of each line removes the continuation blanks, so the pieces join back
  // into the whole word.
  for (const std::string& line : PhysicalLines(header)) rejoined += line.substr(1);
  EXPECT_NE(rejoined.find(word), std::string::npos);
}

TEST(FormatHeader, EncodedWordsAreNeverCut) {
  const std::string encoded = "=?UTF-8?B?" + std::string(48, 'Q') + "?=";
  std::string value;
  // 40 words of 60 bytes each force folding, but each word must appear whole on some line.
  for (int i = 0; i < 40; ++i) value += (i ? " " : "") + encoded;
  const std::string header = FormatHeader("Subject", value);
  ExpectWellFolded(header);
  for (const std::string& line : PhysicalLines(header)) {
    EXPECT_NE(line.find(encoded), std::string::npos) << line;
  }
}

TEST(FormatHeader, HostileLongEncodedLookingWordStillKeepsTheLineLimit) {
  // A word that only looks encoded, with 10,004 bytes between its markers, must still be cut to
  // respect the line limit, whether it comes first or later.
  const std::string word = "=?" + std::string(10'000, 'A') + "?=";
  ExpectWellFolded(FormatHeader("In-Reply-To", word));
  ExpectWellFolded(FormatHeader("In-Reply-To", "x " + word));
}

TEST(AppendFoldedToken, NearTheLimitAnEncodedWordMovesToAFreshLine) {
  std::string line(990, 'a');
  std::size_t column = line.size();
  // 990 + 1 blank + 16 bytes would pass 998, so the token goes to a new line, and the column
  // becomes 17, a blank plus 16 bytes.
  AppendFoldedToken(line, column, "=?UTF-8?B?QUJD?=");
  EXPECT_EQ(line, std::string(990, 'a') + "\r\n =?UTF-8?B?QUJD?=");
  EXPECT_EQ(column, 17u);
}

TEST(AppendFoldedToken, AtTheLimitAPlainWordStartsOnAFreshLine) {
  std::string line(997, 'a');
  std::size_t column = line.size();
  // At column 997 there is no room, so the 1,200 bytes start on a new line. The first piece holds
  // 996 bytes, and the remaining 204 leave the column at 205.
  AppendFoldedToken(line, column, std::string(1200, 'b'));
  const std::vector<std::string> lines = PhysicalLines(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], " " + std::string(996, 'b'));
  EXPECT_EQ(lines[2], " " + std::string(204, 'b'));
  EXPECT_EQ(column, 205u);
}

TEST(Utf8PrefixEnd, NeverSplitsOrRunsPastASequence) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // 1 + 2 + 3 + 4 bytes
  const struct {
    std::size_t start, budget, end;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 1}, {0, 3, 3}, {0, 5, 3}, {0, 6, 6},
               {0, 9, 6}, {0, 10, 10}, {0, 99, 10}, {1, 2, 3}, {2, 3, 3}, {2, 4, 6}, {10, 4, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8PrefixEnd(text, c.start, c.budget), c.end) << c.start << " " << c.budget;
  }
  // The cut-off tail is two stray bytes, each counted alone, so the end is 4 and not 2.
  EXPECT_EQ(Utf8PrefixEnd("ab\xE2\x82", 0, 10), 4u);          // cut-off bytes count alone
  EXPECT_EQ(Utf8PrefixEnd("ab\xE2\x82", 2, 1), 3u);
  EXPECT_EQ(Utf8PrefixEnd("\xE2" "ab", 0, 2), 2u);             // lead byte without its bytes
  EXPECT_EQ(Utf8PrefixEnd("\x80\xFF\x41", 0, 2), 2u);         // stray bytes count alone
}

TEST(FormatHeader, LongValueEndingInACutSequenceIsFolded) {
  // Each value ends in the first bytes of a sequence, once past the line room.
  for (const std::string tail : {"\xE2\x82", "\xF0", "\xF0\x9F\x98", "\xC3"}) {
    // The lengths fall on both sides of the 998-byte line room, so the cut-off tail lands at the
    // edge or after a cut.
    for (const std::size_t length : {995u, 996u, 997u, 1200u, 2000u}) {
      const std::string value = std::string(length, 'x') + tail;
      const std::string header = FormatHeader("Subject", value);
      ExpectWellFolded(header);
      std::string unfolded;
      // The first line is kept whole and later lines lose their leading blank, which rebuilds the
      // exact header with no added spaces.
      for (const std::string& line : PhysicalLines(header)) unfolded += unfolded.empty() ? line : line.substr(1);
      EXPECT_EQ(unfolded, "Subject: " + value) << length;
    }
  }
}

TEST(SplitWords, SeparatorsAndTrailingWhiteSpace) {
  // Each pair is a separator and a word. The first separator is empty and trailing white space is
  // dropped.
  const auto words = SplitWords("one  two\tthree \t");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].first, "");
  EXPECT_EQ(words[0].second, "one");
  EXPECT_EQ(words[1].first, "  ");
  EXPECT_EQ(words[2].first, "\t");
  EXPECT_EQ(words[2].second, "three");
  // A value made only of white space gives no words.
  EXPECT_TRUE(SplitWords(" \t ").empty());
}

TEST(FormatHeaderProperty, GeneratedValuesFoldWellAndUnfoldToTheirWords) {
  testsupport::RandomText random(20261213);
  for (int round = 0; round < 400; ++round) {
    // Every tenth round allows words of up to 2,500 bytes. Those rounds only check the folding,
    // because words that long are cut.
    const std::size_t longest = round % 10 == 0 ? 2500 : 30;
    const std::string value = random.Sentence(random.Size(0, 120), longest);
    const std::string header = FormatHeader("Subject", value);
    SCOPED_TRACE(round);
    ExpectWellFolded(header);
    if (longest > 30) continue;
    EXPECT_EQ(UnfoldedWords(header), JoinedWords(value));
    // Without over-long words, no line goes past 78 columns plus the 30-byte longest word.
    for (const std::string& line : PhysicalLines(header)) EXPECT_LE(line.size(), 78u + 30u);
  }
}

}  // namespace
