/*
 * Checks the naming rules for exported attachment files. SanitizeFileName trims blanks and
 * replaces reserved and control characters with underscores. It also deletes direction marks,
 * neutralises dot-only names, and cuts the result to kMaxFileNameUnits UTF-16 units and
 * kMaxFileNameBytes UTF-8 bytes. BuildOutputFileName builds on it: it prefixes the date text and a
 * sanitised subject when date naming is on, falls back to FormatFallbackName for empty names, and
 * leaves room for a rename suffix. FormatExportDateText renders a file time as a UTC day.
 */
#include "mail/export/export_names.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/mail/support/unix_filetime.h"

namespace {

using namespace std::string_literals;

using testsupport::FiletimeFromUnixSeconds;

struct NameCase {
  std::wstring input;
  std::wstring expected;
};

TEST(SanitizeFileName, ReplacesTrimsAndNeutralises) {
  // Direction marks are removed rather than replaced, and this happens before trimming, so a blank
  // between two marks trims away to an empty name; "." and ".." become one underscore per dot,
  // while "..." and ".profile" stay as they are.
  const NameCase cases[] = {
      {L"  bad:name?.PDF  ", L"bad_name_.PDF"},
      {L"a\\b/c:d*e?f\"g<h>i|j", L"a_b_c_d_e_f_g_h_i_j"},
      {L"a\0b"s, L"a_b"},
      {L"../../etc/passwd", L".._.._etc_passwd"},
      {L"/", L"_"},
      {L".", L"_"},
      {L"..", L"__"},
      {L" .. \t", L"__"},
      {L"...", L"..."},
      {L".profile", L".profile"},
      {L"\t x \t", L"x"},
      {L" \t ", L""},
      {L"", L""},
      {L"CON", L"CON"},
      {L"name.", L"name."},
      {L"a\x01\x7f\u00e9b", L"a__\u00e9b"},
      {L"\t line\r\nbreak\tand\x1b\x85 \t", L"line__break_and__"},
      {L"Invoice \u202Efdp.exe", L"Invoice fdp.exe"},  // would read "Invoice exe.pdf"
      {L"\u200Fa\u061Cb\u2066c\u2069\u202A\u200E", L"abc"},
      {L"\u202E \u202C", L""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(SanitizeFileName(c.input), c.expected) << platform::WideToUtf8(c.input);
  }
}

TEST(SanitizeFileName, CutsTo120Utf16UnitsAfterTrimmingWithoutSplittingAPair) {
  const std::wstring x119(119, L'x');
  // Trimming happens before the cut, so leading blanks use none of the 120 units, and a cut can
  // leave a trailing blank.
  const NameCase cases[] = {
      {std::wstring(130, L'x') + L".pdf", std::wstring(120, L'x')},
      {L"   " + std::wstring(120, L'x') + L"   ", std::wstring(120, L'x')},
      {x119 + L" yyy", x119 + L" "},                               // a cut name may end in a blank
      {x119 + L"\U0001F600", x119},                                 // the pair would need units 120 and 121
      {std::wstring(118, L'x') + L"\U0001F600z", std::wstring(118, L'x') + L"\U0001F600"},
  };
  for (const NameCase& c : cases) {
    const std::wstring name = SanitizeFileName(c.input);
    EXPECT_EQ(name, c.expected);
    EXPECT_LE(platform::Utf16UnitCount(name), kMaxFileNameUnits);
  }
}

TEST(SanitizeFileName, FitsIn255Utf8BytesKeepingAShortExtension) {
  const std::wstring cjk100(100, L'\u6587');  // three UTF-8 bytes each
  // Each CJK character here takes three UTF-8 bytes, so 85 of them make exactly 255 bytes. With
  // ".pdf" only 83 fit (249 plus 4 is 253, while 84 would make 256), so the extension is kept and
  // the stem shortened. An "extension" of 101 characters is not kept, and that name is simply cut.
  // Sixty emoji make 240 bytes and 120 units, meeting both limits.
  const NameCase cases[] = {
      {cjk100, std::wstring(85, L'\u6587')},
      {cjk100 + L".pdf", std::wstring(83, L'\u6587') + L".pdf"},
      {std::wstring(84, L'\u6587') + L".pdf", std::wstring(83, L'\u6587') + L".pdf"},  // 256 bytes
      {std::wstring(83, L'\u6587') + L".pdf", std::wstring(83, L'\u6587') + L".pdf"},  // 253 bytes
      {std::wstring(60, L'\U0001F600'), std::wstring(60, L'\U0001F600')},             // 240 bytes
      {L"\u6587." + std::wstring(100, L'\u6587'), L"\u6587." + std::wstring(83, L'\u6587')},
  };
  for (const NameCase& c : cases) {
    const std::wstring name = SanitizeFileName(c.input);
    EXPECT_EQ(name, c.expected) << platform::WideToUtf8(c.input);
    EXPECT_LE(platform::WideToUtf8(name).size(), kMaxFileNameBytes);
  }
}

TEST(GetExtensionLower, TakesTheLastDotAndLowersAsciiOnly) {
  // The extension starts at the last dot after the last slash or backslash. A name ending in a dot
  // has none, a name whose only dot is its first character is all extension, and only ASCII
  // letters are lowered.
  const NameCase cases[] = {
      {L"bad_name_.PDF", L".pdf"},
      {L"archive.tar.gz", L".gz"},
      {L"noext", L""},
      {L"name.", L""},
      {L".profile", L".profile"},
      {L"a.b\\c", L""},
      {L"a.b/c", L""},
      {L"dir.x/file.TXT", L".txt"},
      {L"photo.\u00C4B", L".\u00C4b"},
      {L"", L""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(GetExtensionLower(c.input), c.expected) << platform::WideToUtf8(c.input);
  }
}

TEST(FormatFallbackName, HasAtLeastThreeDigits) {
  // Numbers are zero-padded to three digits, and wider numbers are written in full.
  EXPECT_EQ(FormatFallbackName(1), L"attachment_001.bin");
  EXPECT_EQ(FormatFallbackName(12), L"attachment_012.bin");
  EXPECT_EQ(FormatFallbackName(1000), L"attachment_1000.bin");
}

TEST(FormatExportDateText, UtcCalendarDateOrNodate) {
  // File times count 100 ns ticks from 1601-01-01 UTC. Tick 1 falls on that day, and the last
  // second of a day plus 9,999,999 ticks is the day's last tick. Zero, or any value above the
  // largest signed 64-bit number, gives "nodate".
  const struct {
    std::uint64_t filetime;
    const char* expected;
  } cases[] = {
      {0, "nodate"},
      {1, "1601-01-01"},
      {FiletimeFromUnixSeconds(1614902399) + 9'999'999, "2021-03-04"},  // last tick of the day
      {FiletimeFromUnixSeconds(1614902400), "2021-03-05"},
      {FiletimeFromUnixSeconds(951782400), "2000-02-29"},
      {static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), "30828-09-14"},
      {static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1, "nodate"},
      {std::numeric_limits<std::uint64_t>::max(), "nodate"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatExportDateText(c.filetime), c.expected) << c.filetime;
}

TEST(BuildOutputFileName, DateNamingPrefixesDateAndSubject) {
  const std::wstring subject = SanitizeFileName(L"Re: Offer");
  EXPECT_EQ(BuildOutputFileName(L"a.pdf", false, "2021-03-04", subject, 1), L"a.pdf");
  // With date naming the parts join with underscores in the order date, subject, original name;
  // "Re: Offer" was already sanitised to "Re_ Offer".
  EXPECT_EQ(BuildOutputFileName(L"a.pdf", true, "2021-03-04", subject, 1), L"2021-03-04_Re_ Offer_a.pdf");
  EXPECT_EQ(BuildOutputFileName(L"a.pdf", true, "2021-03-04", L"", 1), L"2021-03-04_a.pdf");
  EXPECT_EQ(BuildOutputFileName(L"a.pdf", true, "nodate", subject, 1), L"nodate_Re_ Offer_a.pdf");
}

TEST(BuildOutputFileName, LongSubjectCutsTheWholeNameAndLosesTheExtension) {
  const std::wstring subject = SanitizeFileName(std::wstring(150, L's'));
  const std::wstring name = BuildOutputFileName(L"report.pdf", true, "2021-03-04", subject, 1);
  // The 150-letter subject is first cut to 120 units. After the 11-unit date prefix only 109
  // letters fit, so the whole name is cut and "_report.pdf" is lost.
  EXPECT_EQ(name, L"2021-03-04_" + std::wstring(109, L's'));
}

TEST(BuildOutputFileName, LeavesRoomForTheRenameSuffixWithinTheByteLimit) {
  const std::wstring cjk(100, L'\u6587');
  const std::wstring name = BuildOutputFileName(cjk + L".pdf", false, "nodate", L"", 1);
  EXPECT_EQ(name, std::wstring(82, L'\u6587') + L".pdf");
  // Here 82 characters make 246 bytes, plus 4 for ".pdf", exactly five short of 255, which is the
  // length of "_9999".
  EXPECT_EQ(platform::WideToUtf8(name).size() + std::string("_9999").size(), kMaxFileNameBytes);

  const std::wstring dated = BuildOutputFileName(L"a.pdf", true, "2021-03-04", SanitizeFileName(cjk), 1);
  EXPECT_LE(platform::WideToUtf8(dated).size() + std::string("_9999").size(), kMaxFileNameBytes);
  EXPECT_EQ(dated.substr(0, 11), L"2021-03-04_");
}

TEST(BuildOutputFileName, EmptyOrDotNamesNeverEscapeOrVanish) {
  // An empty or blank name takes the fallback with the given number, and ".." or "::" become
  // underscores instead of a path step or nothing.
  EXPECT_EQ(BuildOutputFileName(L"", false, "nodate", L"", 3), L"attachment_003.bin");
  EXPECT_EQ(BuildOutputFileName(L" \t ", false, "nodate", L"", 7), L"attachment_007.bin");
  EXPECT_EQ(BuildOutputFileName(L"..", false, "nodate", L"", 1), L"__");
  EXPECT_EQ(BuildOutputFileName(L"../x", false, "nodate", L"", 1), L".._x");
  EXPECT_EQ(BuildOutputFileName(L"::", false, "nodate", L"", 1), L"__");
}

}  // namespace
