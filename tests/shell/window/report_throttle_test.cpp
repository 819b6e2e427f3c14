// The rate limit between a worker's per-item reports and the window: a bounded number of
// reports out of any number in, the first at once and the last never lost, merged reports
// carrying everything gathered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include "shell/window/report_throttle.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A clock the test moves by hand.
struct ManualClock {
  Clock::time_point now{};
  std::function<Clock::time_point()> Reader() {
    return [this] { return now; };
  }
};

TEST(ReportThrottle, AMillionReportsComeOutAsABoundedFewWithTheLastOne) {
  struct Case {
    const char* name;
    Clock::duration step;  // between two reports
    std::size_t mostSent;  // the first, one an interval, and the flushed last
  };
  constexpr int32_t kReports = 1'000'000;
  const Case cases[] = {
      {"no time passes", 0ns, 2},
      {"a microsecond each (1 s in all)", 1us, 10 + 2},
      {"ten microseconds each (10 s in all)", 10us, 100 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    std::vector<int32_t> sent;
    ReportThrottle<int32_t> throttle([&](int32_t done) { sent.push_back(done); }, {}, kReportInterval,
                                     clock.Reader());
    for (int32_t done = 1; done <= kReports; ++done) {
      throttle.Offer(done);
      clock.now += c.step;
    }
    throttle.Flush();
    ASSERT_FALSE(sent.empty());
    EXPECT_LE(sent.size(), c.mostSent);
    EXPECT_GE(sent.size(), c.mostSent - 1);
    EXPECT_EQ(sent.front(), 1);  // at once
    EXPECT_EQ(sent.back(), kReports);
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
  }
}

TEST(ReportThrottle, SlowReportsAllGoOutAndFlushSendsNothingTwice) {
  ManualClock clock;
  std::vector<int32_t> sent;
  ReportThrottle<int32_t> throttle([&](int32_t done) { sent.push_back(done); }, {}, kReportInterval,
                                   clock.Reader());
  for (int32_t done = 1; done <= 5; ++done) {
    throttle.Offer(done);
    clock.now += kReportInterval;
  }
  throttle.Flush();
  throttle.Flush();
  EXPECT_EQ(sent, (std::vector<int32_t>{1, 2, 3, 4, 5}));

  // Within the interval a report is held, and replaced by the next one, which goes out once
  // the interval has passed, or at the flush.
  throttle.Offer(6);
  clock.now += kReportInterval / 2;
  throttle.Offer(7);
  EXPECT_EQ(sent.back(), 6);
  clock.now += kReportInterval / 2;
  throttle.Offer(8);
  EXPECT_EQ(sent.back(), 8);
  throttle.Offer(9);
  EXPECT_EQ(sent.back(), 8);
  throttle.Flush();
  EXPECT_EQ(sent, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 8, 9}));
}

TEST(ReportThrottle, MergedReportsLoseNoItem) {
  ManualClock clock;
  std::vector<std::vector<int>> sent;
  ReportThrottle<std::vector<int>> throttle(
      [&](std::vector<int> items) { sent.push_back(std::move(items)); },
      [](std::vector<int>& held, std::vector<int>&& newer) { held.insert(held.end(), newer.begin(), newer.end()); },
      kReportInterval, clock.Reader());
  constexpr int kItems = 100'000;
  for (int item = 0; item < kItems; ++item) {
    throttle.Offer({item});
    clock.now += 10us;
  }
  throttle.Flush();
  EXPECT_LE(sent.size(), 12u);
  std::vector<int> all;
  for (const auto& batch : sent) all.insert(all.end(), batch.begin(), batch.end());
  std::vector<int> every(kItems);
  std::iota(every.begin(), every.end(), 0);
  EXPECT_EQ(all, every);
}

}  // namespace
