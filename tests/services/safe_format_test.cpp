#include "services/safe_format.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/text.h"

namespace services {
namespace {

// Every format gets the same arguments: the number 12, then the text "dir".
TEST(SafeFormat, FillsOnlyTheExpectedPlaceholdersInOrder) {
  struct Case {
    std::wstring_view format;
    std::wstring_view expected;
  };
  const Case cases[] = {
      {L"%d attachments extracted to:\r\n%s", L"12 attachments extracted to:\r\ndir"},
      {L"%d%s", L"12dir"},
      {L"no placeholders", L"no placeholders"},
      {L"", L""},
      {L"%d", L"12"},                            // the text is left over
      {L"%d %d", L"12 %d"},                      // no second number
      {L"%d %s %s", L"12 dir %s"},               // no second text
      {L"%s then %d", L"%s then 12"},            // a text is not next: the number waits
      {L"%n%d%s", L"%n12dir"},                   // writing conversion
      {L"%x %p %c %u %f %i", L"%x %p %c %u %f %i"},
      {L"%5d %-3s %.99s %ld %ls %hs", L"%5d %-3s %.99s %ld %ls %hs"},
      {L"100%% %%d %d", L"100%% %%d 12"},        // "%%" is kept and starts nothing
      {L"%%%d", L"%%12"},
      {L"50%", L"50%"},
      {L"%", L"%"},
      {L"%D %S", L"%D %S"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeFormat(c.format, {12, L"dir"}), c.expected) << platform::WideToUtf8(c.format);
  }
}

TEST(SafeFormat, WritesNumbersAndTextsAsGiven) {
  EXPECT_EQ(SafeFormat(L"%d|%d|%d", {-3, UINT64_MAX, INT64_MIN}),
            L"-3|18446744073709551615|-9223372036854775808");
  EXPECT_EQ(SafeFormat(L"%s %d", {L"%d%n%s", 7}), L"%d%n%s 7");  // a filled text is not read again
  EXPECT_EQ(SafeFormat(L"[%s]", {static_cast<const wchar_t*>(nullptr)}), L"[]");
  EXPECT_EQ(SafeFormat(L"%d %s", {}), L"%d %s");
  const std::wstring folder = L"/home/\U0001F600";
  EXPECT_EQ(SafeFormat(L"in %s", {folder}), L"in /home/\U0001F600");
}

}  // namespace
}  // namespace services
