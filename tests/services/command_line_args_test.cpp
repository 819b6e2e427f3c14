/*
 * Checks CommandLineArgs: how a line is split into tokens at blanks while double-quoted runs stay
 * whole, how values gather under the option named before them, and how lookups answer for absent
 * options and values, including the int 0 that is thrown. Parse returns the number of distinct
 * option names, and tokenCount gives the tokens counted by the last Parse.
 */
#include "services/command_line_args.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using OptionValues = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;

// One line, the token count it should give, and each option with its values in order.
struct ParseCase {
  std::wstring line;
  int tokenCount;
  OptionValues options;
};

TEST(CommandLineArgs, ParsesTheExampleLines) {
  // Only blanks separate tokens, so a tab stays inside its token; quotes stay in the value, a
  // negative number is a value, a repeated option merges its values, words before the first option
  // belong to none, and a trailing blank adds an empty value.
  const ParseCase cases[] = {
      {L"-in a.jpg -out C:\\out -w 800", 6,
       {{L"-in", {L"a.jpg"}}, {L"-out", {L"C:\\out"}}, {L"-w", {L"800"}}}},
      {L"-in \"C:\\My Pictures\\a.jpg\" -out \"D:\\Out Folder\"", 4,
       {{L"-in", {L"\"C:\\My Pictures\\a.jpg\""}}, {L"-out", {L"\"D:\\Out Folder\""}}}},
      {L"-w -5", 2, {{L"-w", {L"-5"}}}},
      {L"-a -b x", 3, {{L"-a", {}}, {L"-b", {L"x"}}}},
      {L"x y -a 1", 4, {{L"-a", {L"1"}}}},
      {L"-a 1 2 -a 3 4", 6, {{L"-a", {L"1", L"2", L"3", L"4"}}}},
      {L"-a  1", 3, {{L"-a", {L"1"}}}},
      {L"-a 1 ", 3, {{L"-a", {L"1", L""}}}},
      {L"\"C:\\Mail Box\\archive.pst\"", 1, {}},
      {L"-help", 0, {}},
      {L"\"C:\\mail\\archive.pst\"", 0, {}},
      {L"", 0, {}},
      {L" -a 1", 2, {{L"-a", {L"1"}}}},
      {L"-IN a", 2, {{L"-IN", {L"a"}}}},
      {L"-a \"one", 2, {{L"-a", {L"\"one"}}}},
      {L"-a \"open run ", 2, {{L"-a", {L"\"open run"}}}},
      {L"-a \" x", 3, {{L"-a", {L"\"", L"x"}}}},
      {L"-a\t1 -b", 2, {{L"-a\t1", {}}, {L"-b", {}}}},
      // Blanks inside a quoted run stay as typed.
      {L"-in \"C:\\two  blanks\\a.jpg\" -w 5", 4,
       {{L"-in", {L"\"C:\\two  blanks\\a.jpg\""}}, {L"-w", {L"5"}}}},
      {L"-in \"a\t  b\t\"\t -w", 3, {{L"-in", {L"\"a\t  b\t\""}}, {L"-w", {}}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "line: " << std::string(c.line.begin(), c.line.end()));
    CommandLineArgs args;
    // A repeated option counts once, so "-a 1 2 -a 3 4" gives 1.
    EXPECT_EQ(args.Parse(c.line), static_cast<int>(c.options.size()));
    EXPECT_EQ(args.tokenCount(), c.tokenCount);
    for (const auto& [name, values] : c.options) {
      ASSERT_TRUE(args.HasOption(name));
      ASSERT_EQ(args.GetValueCount(name), static_cast<int>(values.size()));
      for (unsigned i = 0; i < values.size(); ++i) EXPECT_EQ(args.GetValue(name, i), values[i]);
    }
  }
}

TEST(CommandLineArgs, NamesAreCaseSensitive) {
  CommandLineArgs args;
  args.Parse(L"-IN a");
  EXPECT_FALSE(args.HasOption(L"-in"));
  // An absent option has a value count of -1, while a present option without values has 0.
  EXPECT_EQ(args.GetValueCount(L"-in"), -1);
}

TEST(CommandLineArgs, MissingValueThrowsIntZeroAndGetValueOrFallsBack) {
  CommandLineArgs args;
  args.Parse(L"-w 800 -h");
  try {
    // Asking for a value past the last one throws the int 0 rather than a standard exception.
    args.GetValue(L"-w", 1);
    FAIL() << "no exception";
  } catch (int code) {
    EXPECT_EQ(code, 0);
  }
  EXPECT_THROW(args.GetValue(L"-x", 0), int);
  EXPECT_THROW(args.GetValue(L"-h", 0), int);
  EXPECT_EQ(args.GetValueOr(L"-w", 1, L"600"), L"600");
  EXPECT_EQ(args.GetValueOr(L"-w", 0, L"600"), L"800");
  // A null fallback gives an empty string.
  EXPECT_EQ(args.GetValueOr(L"-x", 0, nullptr), L"");
}

TEST(CommandLineArgs, ParseStartsAfresh) {
  CommandLineArgs args;
  args.Parse(L"-a 1 -b 2");
  // A second Parse drops the options and the token count of the first.
  EXPECT_EQ(args.Parse(L"-c 3"), 1);
  EXPECT_FALSE(args.HasOption(L"-a"));
  EXPECT_EQ(args.tokenCount(), 2);
  // A lone question mark yields no options and no tokens.
  EXPECT_EQ(args.Parse(L"?"), 0);
  EXPECT_EQ(args.tokenCount(), 0);
}

TEST(CommandLineArgs, IsOption) {
  EXPECT_TRUE(CommandLineArgs::IsOption(L"-in"));
  EXPECT_TRUE(CommandLineArgs::IsOption(L"-?"));
  EXPECT_TRUE(CommandLineArgs::IsOption(L"--"));
  EXPECT_FALSE(CommandLineArgs::IsOption(L"-"));
  EXPECT_FALSE(CommandLineArgs::IsOption(L""));
  // A hyphen before a digit marks a negative number, not an option, which is why "-w -5" takes -5
  // as a value; a lone hyphen and a word without one are no options either.
  EXPECT_FALSE(CommandLineArgs::IsOption(L"-5"));
  EXPECT_FALSE(CommandLineArgs::IsOption(L"in"));
}

}  // namespace
