// The message list's filters and column texts over hand-made rows, and which date range
// filters the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "shell/window/date_range_filter.h"
#include "shell/window/message_filters.h"
#include "shell/window/message_row_text.h"
#include "platform/text.h"
#include "tests/support/bidi_names.h"

namespace {

using brantic::PstMessageInfo;

constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr uint64_t kEpochOffsetSeconds = 11'644'473'600;

// A FILETIME from UTC seconds since 1970 plus milliseconds.
uint64_t Filetime(int64_t unixSeconds, int milliseconds = 0) {
  return (static_cast<uint64_t>(unixSeconds) + kEpochOffsetSeconds) * kTicksPerSecond +
         static_cast<uint64_t>(milliseconds) * 10'000;
}

// Runs the test in a fixed time zone and restores the old one afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

PstMessageInfo Row(std::string subject, std::string name, std::string address, std::string to) {
  PstMessageInfo row;
  row.subject = std::move(subject);
  row.senderName = std::move(name);
  row.senderAddress = std::move(address);
  row.displayTo = std::move(to);
  return row;
}

TEST(MessageFilters, SearchByKindComparesWithoutCase) {
  const PstMessageInfo row =
      Row("Quarterly Report", "Kay Mann", "KAY.MANN@ENRON.COM", "Jeff Dasovich; Sara Shackleton");
  struct Case {
    const wchar_t* text;
    int selection;
    bool passes;
  };
  const Case cases[] = {
      {L"", 0, true},                 // empty search passes
      {L"   \t", 2, true},            // white space alone is empty
      {L"  report ", 0, true},        // trimmed, lower-cased
      {L"REPORT", 1, false},          // kind 1 does not look at the subject
      {L"kay.mann@enron", 1, true},   // small letters find an address in capitals
      {L"kay.mann@enron", 3, false},  // "any" does not look at the address
      {L"mann", 3, true},             // ... but at the sender's name
      {L"dasovich", 2, true},
      {L"dasovich", 0, false},
      {L"shackleton", -1, true},  // no selection searches every field but the address
      {L"kay.mann@enron", 7, false},
  };
  for (const Case& c : cases) {
    MessageFilter filter;
    filter.searchText = c.text;
    filter.searchKind = SearchKindOfSelection(c.selection);
    EXPECT_EQ(MessageRowFilter(filter).Passes(row), c.passes)
        << "text '" << std::string(c.text, c.text + wcslen(c.text)) << "' kind " << c.selection;
  }
}

TEST(MessageFilters, SearchDecodesUtf8Fields) {
  MessageFilter filter;
  filter.searchText = L"\u00e9t\u00e9";
  filter.searchKind = SearchKind::kSubject;
  EXPECT_TRUE(MessageRowFilter(filter).Passes(Row("Rapport d'\xc3\xa9t\xc3\xa9", "", "", "")));
  EXPECT_FALSE(MessageRowFilter(filter).Passes(Row("Rapport d'ete", "", "", "")));
}

TEST(MessageFilters, OnlyWithAttachments) {
  MessageFilter filter;
  filter.onlyWithAttachments = true;
  PstMessageInfo row = Row("a", "", "", "");
  EXPECT_FALSE(MessageRowFilter(filter).Passes(row));
  row.hasAttachments = true;
  EXPECT_TRUE(MessageRowFilter(filter).Passes(row));
}

TEST(MessageFilters, KeepsEveryAttachmentWithoutSearchOrDates) {
  MessageFilter filter;
  filter.onlyWithAttachments = true;
  filter.searchText = L" \t";
  EXPECT_TRUE(MessageRowFilter(filter).KeepsEveryAttachment());
  MessageFilter searched = filter;
  searched.searchText = L"x";
  EXPECT_FALSE(MessageRowFilter(searched).KeepsEveryAttachment());
  MessageFilter dated = filter;
  dated.to = LocalDay{2024, 3, 1};
  EXPECT_FALSE(MessageRowFilter(dated).KeepsEveryAttachment());
}

// Bounds are local days: in a zone two hours ahead of UTC, 1 March 2024 runs from
// 29 February 22:00:00 UTC to 1 March 21:59:59 UTC.
TEST(MessageFilters, DateBoundsAreLocalDaysInUtc) {
  ScopedTimeZone zone("XXX-2");
  const int64_t march1LocalMidnightUtc = 1709244000;  // 2024-02-29 22:00:00 UTC
  const LocalDay march1{2024, 3, 1};
  EXPECT_EQ(LocalDayStartUtc(march1), Filetime(march1LocalMidnightUtc));
  EXPECT_EQ(LocalDayLastSecondUtc(march1), Filetime(march1LocalMidnightUtc + 86399));

  MessageFilter filter;
  filter.from = march1;
  filter.to = march1;
  const MessageRowFilter dayFilter(filter);
  struct Case {
    uint64_t delivery;
    bool passes;
  };
  const Case cases[] = {
      {0, true},                                               // no delivery time
      {Filetime(march1LocalMidnightUtc), true},                // 00:00:00 on the from-day
      {Filetime(march1LocalMidnightUtc - 1), false},           // the second before
      {Filetime(march1LocalMidnightUtc + 86399), true},        // 23:59:59.000
      {Filetime(march1LocalMidnightUtc + 86399, 500), false},  // 23:59:59.500
      {Filetime(1709251200), true},                            // 1 March 00:00 UTC is 02:00 local
      {Filetime(1709330400), false},                           // 1 March 22:00 UTC is 2 March
  };
  for (const Case& c : cases) {
    PstMessageInfo row;
    row.deliveryTime = c.delivery;
    EXPECT_EQ(dayFilter.Passes(row), c.passes) << c.delivery;
  }
}

TEST(MessageFilters, OneSidedDateRange) {
  ScopedTimeZone zone("UTC0");
  MessageFilter filter;
  filter.to = LocalDay{2001, 5, 10};
  PstMessageInfo row;
  row.deliveryTime = Filetime(989452800);  // 2001-05-10 00:00 UTC
  EXPECT_TRUE(MessageRowFilter(filter).Passes(row));
  row.deliveryTime = Filetime(989539200);  // 2001-05-11 00:00 UTC
  EXPECT_FALSE(MessageRowFilter(filter).Passes(row));
}

// Only a range the fields show on screen filters, and the list is filtered again whenever
// that range changes: a day chosen or cleared, the date filter hidden or shown again.
TEST(DateRangeFilter, OnlyTheRangeOnScreenFilters) {
  const DateRange none;
  const DateRange lastMonth{LocalDay{2026, 11, 16}, LocalDay{2026, 12, 15}};
  const DateRange untilDay{std::nullopt, LocalDay{2026, 12, 15}};
  DateRangeFilter dates;
  EXPECT_EQ(dates.Filtering(lastMonth), lastMonth);
  EXPECT_FALSE(dates.NeedsRefill(none));
  EXPECT_TRUE(dates.NeedsRefill(lastMonth));
  dates.Applied(dates.Filtering(lastMonth));
  EXPECT_FALSE(dates.NeedsRefill(lastMonth));
  // One field emptied.
  EXPECT_TRUE(dates.NeedsRefill(untilDay));

  // Hidden, the range filters nothing, and the list filtered with it is filtered anew.
  dates.SetShown(false);
  EXPECT_EQ(dates.Filtering(lastMonth), none);
  EXPECT_TRUE(dates.NeedsRefill(lastMonth));
  dates.Applied(dates.Filtering(lastMonth));
  EXPECT_FALSE(dates.NeedsRefill(lastMonth));
  EXPECT_FALSE(dates.NeedsRefill(untilDay));  // a change out of sight changes nothing

  // Shown again, it filters again.
  dates.SetShown(true);
  EXPECT_TRUE(dates.NeedsRefill(lastMonth));
  EXPECT_FALSE(dates.NeedsRefill(none));
}

TEST(MessageRowText, SizesAndSenders) {
  EXPECT_EQ(FormatSize(0), L"0 B");
  EXPECT_EQ(FormatSize(1023), L"1023 B");
  EXPECT_EQ(FormatSize(1024), L"1.0 KB");
  EXPECT_EQ(FormatSize(1048575), L"1024.0 KB");
  EXPECT_EQ(FormatSize(1048576), L"1.0 MB");
  EXPECT_EQ(FormatSize(4294967295u), L"4096.0 MB");
  EXPECT_EQ(FormatSender("Kay", ""), L"Kay");
  EXPECT_EQ(FormatSender("", "kay@x.com"), L"kay@x.com");
  EXPECT_EQ(FormatSender("Kay", "kay@x.com"), L"Kay <kay@x.com>");
  EXPECT_EQ(FormatSender("", ""), L"");
}

TEST(MessageRowText, NoNameReordersTheAddress) {
  for (const testsupport::BidiNameCase& name : testsupport::BidiNameCases()) {
    const auto row = testsupport::RowNamed<PstMessageInfo>(name);
    EXPECT_EQ(platform::WideToUtf8(MessageColumnText(row, kColFrom)), name.shown + " <payroll@company.test>");
    EXPECT_EQ(platform::WideToUtf8(MessageColumnText(row, kColTo)), name.shown + "; Bob");
    EXPECT_EQ(platform::WideToUtf8(FormatSender(name.name, "")), name.shown);
  }
}

TEST(MessageRowText, ColumnsAndDate) {
  ScopedTimeZone zone("XXX-2");
  PstMessageInfo row = Row("Hello", "Kay", "", "Jeff");
  row.size = 2048;
  row.deliveryTime = Filetime(1709330400);  // 2024-03-01 22:00 UTC, 2 March 00:00 local
  EXPECT_EQ(MessageColumnText(row, kColSubject), L"Hello");
  EXPECT_EQ(MessageColumnText(row, kColTo), L"Jeff");
  row.subject = "Invoice \xE2\x80\xAE" "fdp.exe";
  EXPECT_EQ(MessageColumnText(row, kColSubject), L"Invoice fdp.exe");  // not "Invoice exe.pdf"
  row.subject = "Hello";
  EXPECT_EQ(MessageColumnText(row, kColSize), L"2.0 KB");
  EXPECT_EQ(MessageColumnText(row, kColAttachments), L"");  // -1: not read
  row.attachmentCount = 3;
  EXPECT_EQ(MessageColumnText(row, kColAttachments), L"3");
  EXPECT_EQ(MessageColumnText(row, 6), L"");
  const std::wstring date = MessageColumnText(row, kColDate);
  EXPECT_NE(date.find(L"00:00"), std::wstring::npos) << std::string(date.begin(), date.end());
  EXPECT_NE(date.find(L"02"), std::wstring::npos);
  row.deliveryTime = 0;
  EXPECT_EQ(MessageColumnText(row, kColDate), L"");
}

}  // namespace
