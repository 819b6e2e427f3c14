/*
 * Checks FormatLogLine, which builds "stamp | name version | key | text" plus CR LF, either as a
 * string or into a fixed buffer. It also checks LogTimeFromEpochSeconds against gmtime_r, one time
 * field at a time.
 */
#include "services/log_line.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace services {
namespace {

const LogTime kMarch4{2025, 3, 4, 9, 5, 7};

TEST(LogLine, FormatsStampNameVersionKeyAndText) {
  EXPECT_EQ(FormatLogLine(kMarch4, "Tamblet", "1.3", "ui.font", "theme font not ready"),
            "2025-03-04 09:05:07 | Tamblet 1.3 | ui.font | theme font not ready\r\n");
}

TEST(LogLine, NullKeyAndTextLeaveEmptyFields) {
  EXPECT_EQ(FormatLogLine(kMarch4, "Tamblet", "1.3", TextOrEmpty(nullptr), TextOrEmpty(nullptr)),
            "2025-03-04 09:05:07 | Tamblet 1.3 |  | \r\n");
}

TEST(LogLine, TextIsWrittenAsItIs) {
  EXPECT_EQ(FormatLogLine(kMarch4, "t", "1.3", "k", "a\nb %s | \xC3\xA9"),
            "2025-03-04 09:05:07 | t 1.3 | k | a\nb %s | \xC3\xA9\r\n");
}

TEST(LogLine, FixedBufferCutsOnACharacterBoundaryAndKeepsTheLineEnd) {
  const std::string full = FormatLogLine(kMarch4, "t", "1.3", "k", "\xC3\xA9\xC3\xA9");
  // Room for everything but the last byte of the text: the whole second character goes.
  char buffer[64];
  // The full line is 40 bytes: 19 for the stamp, 15 for " | t 1.3 | k | ", 4 of text and 2 for CR
  // LF. The size is therefore 39, and dropping the whole two-byte character leaves valid UTF-8 at
  // 38 bytes.
  const std::size_t size = full.size() - 1;
  const std::size_t written = FormatLogLine(buffer, size, kMarch4, "t", "1.3", "k", "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(std::string(buffer, written), "2025-03-04 09:05:07 | t 1.3 | k | \xC3\xA9\r\n");
  // When there is room for fewer than the two line-end bytes, nothing is written; with room for
  // exactly two, two bytes come back.
  EXPECT_EQ(FormatLogLine(buffer, 1, kMarch4, "t", "1.3", "k", "x"), 0u);
  EXPECT_EQ(FormatLogLine(buffer, 2, kMarch4, "t", "1.3", "k", "x"), 2u);
}

TEST(LogLine, EpochSecondsGiveTheCivilTimeOfGmtime) {
  // The cases include zero, negative values and large values, so the conversion is tried on both
  // sides of the epoch.
  const std::int64_t cases[] = {0,          -1,         68169600,    951782399,  951782400,
                                1709208000, 1741079107, 4102444799,  -2208988800, 253402300799};
  for (const std::int64_t seconds : cases) {
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm expected{};
    ASSERT_NE(gmtime_r(&value, &expected), nullptr);
    const LogTime want = LogTimeFromTm(expected);
    const LogTime got = LogTimeFromEpochSeconds(seconds);
    // Comparing the formatted lines checks every date and time field at once.
    EXPECT_EQ(FormatLogLine(got, "", "", "", ""), FormatLogLine(want, "", "", "", ""))
        << seconds;
  }
}

}  // namespace
}  // namespace services
