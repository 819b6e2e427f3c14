/*
 * Tests for mail dates. Timestamps are FILETIME ticks, counted in 100 ns units since 1601.
 * FormatMailDate writes a UTC date with an unpadded day, and ParseMailDate reads many looser forms
 * back into ticks. Zone offsets come from ZoneOffsetMinutes, and tokens from SplitDateTokens,
 * which removes comments.
 */
#include "mail/mime/mail_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/mail/support/unix_filetime.h"

namespace {

using brantic::FormatMailDate;
using brantic::ParseMailDate;
using testsupport::FiletimeFromUnixSeconds;

// One tick is 100 ns, so a second has ten million ticks.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;

TEST(FormatMailDate, UnpaddedDayAndYearInUtc) {
  // Zero ticks and values with the top bit set format as an empty string.
  EXPECT_EQ(FormatMailDate(0), "");
  EXPECT_EQ(FormatMailDate(FiletimeFromUnixSeconds(0)), "Thu, 1 Jan 1970 00:00:00 +0000");
  EXPECT_EQ(FormatMailDate(FiletimeFromUnixSeconds(1709647629)), "Tue, 5 Mar 2024 14:07:09 +0000");
  EXPECT_EQ(FormatMailDate(1), "Mon, 1 Jan 1601 00:00:00 +0000");
  EXPECT_EQ(FormatMailDate(0x8000000000000000ull), "");
}

TEST(ParseMailDate, FormsZonesAndYears) {
  const struct {
    const char* text;
    std::int64_t unixSeconds;
  } cases[] = {
      {"Mon, 5 Feb 2024 10:20:30 +0100", 1707124830},
      {"5 Feb 24 10:20 GMT", 1707128400},
      {"5 Feb 99 10:20", 918210000},
      {"5 Feb 124 10:20", 1707128400},
      {"Mon (Monday), 5 Feb (month) 2024 10:20:30 (local) +0100", 1707124830},
      {"5 february 2024 10:20:30 EST", 1707146430},
      {"5 Feb 2024 10:20:30 +0530", 1707108630},
      {"5 Feb 2024 10:20:30 +100", 1707124830},
      {"5 Feb 2024 10:20:30 -08:00", 1707157230},
      {"5 Feb 2024 10:20:30 +5", 1707128430},
      {"5 Feb 2024 10:20:30 CET", 1707128430},
      {"5 Feb 2024 23:59:60", 1707177599},
      {"5 Feb 2024 10:20:xx", 1707128400},
      {"Thu,\r\n 29 Feb 2024 00:00:00 Z", 1709164800},
  };
  for (const auto& c : cases) {
    std::uint64_t filetime = 0;
    ASSERT_TRUE(ParseMailDate(c.text, filetime)) << c.text;
    EXPECT_EQ(filetime, FiletimeFromUnixSeconds(c.unixSeconds)) << c.text;
  }
}

TEST(ParseMailDate, RejectsWhatIsNoDateAndLeavesTheOutputAlone) {
  // A day missing for its month, an hour of 24, minute 60, a year outside 1601 to 9999, a time
  // with no minutes, an unknown month and a time before 1601 after its zone is applied are all
  // rejected.
  for (const char* text : {"", "Mon,", "Feb 5 2024 10:20", "5 Feb 2024 24:00", "31 Feb 2024 10:00",
                           "0 Feb 2024 10:00", "5 Feb 2024 10:60", "5 Feb 1600 10:00",
                           "5 Feb 10000 10:00", "5 Feb 2024 10", "5 Feb 2024", "five Feb 2024 1:2",
                           "1 Jan 1601 00:30 +0100", "5 Feb 99999999999999999999 10:00",
                           "Mon 5 Xyz 2024 10:00"}) {
    // 42 is a marker showing that a rejected date leaves the output untouched.
    std::uint64_t filetime = 42;
    EXPECT_FALSE(ParseMailDate(text, filetime)) << text;
    EXPECT_EQ(filetime, 42u) << text;
  }
}

TEST(DateHelpers, MonthsTokensAndZones) {
  EXPECT_EQ(brantic::MonthFromName("February"), 2);
  EXPECT_EQ(brantic::MonthFromName("DECEMBER"), 12);
  EXPECT_EQ(brantic::MonthFromName("Ja"), 0);
  EXPECT_EQ(brantic::MonthFromName("Xyz"), 0);
  // Commas and white space split the tokens. Nested comments, including an escaped parenthesis
  // inside them, are removed.
  const auto tokens = brantic::SplitDateTokens("Mon,5 (a (nested\\) one) b) Feb\t2024");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0], "Mon");
  EXPECT_EQ(tokens[1], "5");
  EXPECT_EQ(tokens[2], "Feb");
  const struct {
    const char* token;
    int minutes;
  } zones[] = {{"", 0},      {"+0530", 330}, {"+100", 60},  {"-08:00", -480}, {"+5", 0},
               {"CET", 0},   {"est", -300},  {"PDT", -420}, {"+0099", 99},    {"-123456", -754},
               {"UT", 0}};
  for (const auto& z : zones) EXPECT_EQ(brantic::ZoneOffsetMinutes(z.token), z.minutes) << z.token;
}

TEST(MailDateProperty, FormatThenParseGivesTheSameSecond) {
  std::mt19937_64 engine(1601);
  // 1601-01-01 to 9999-12-31 in whole seconds.
  std::uniform_int_distribution<std::uint64_t> seconds(1, 265046774399ull);
  for (int round = 0; round < 2000; ++round) {
    // Sub-second ticks are added so the test can check that they are dropped.
    const std::uint64_t filetime = seconds(engine) * kTicksPerSecond + engine() % kTicksPerSecond;
    std::uint64_t parsed = 0;
    ASSERT_TRUE(ParseMailDate(FormatMailDate(filetime), parsed)) << FormatMailDate(filetime);
    // The round trip keeps whole seconds only, so the expected value is truncated down.
    EXPECT_EQ(parsed, filetime / kTicksPerSecond * kTicksPerSecond) << FormatMailDate(filetime);
  }
}

}  // namespace
