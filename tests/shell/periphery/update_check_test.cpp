/*
 * Tests the update check from the network text up to the background thread. TextFromBody turns a
 * response body into trimmed, length-capped lines. HttpGetText fetches from a loopback server,
 * retries failures and reports why it failed. The pure decisions say whether a fetched version
 * stores the time, is offered, or is major, and whether a fetch is due. UpdateCheckThread is
 * driven through hooks that fix the clock at 1,000,000 and count fetches in a shared LoopState, so
 * the tests can tell how often the loop fetched and what it offered.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/text.h"
#include "services/report/bug_report.h"
#include "shell/links/help_links.h"
#include "shell/update/http_text.h"
#include "shell/update/update_addresses.h"
#include "shell/update/update_check.h"
#include "tests/support/loopback_http_server.h"

namespace update_check {
namespace {

using namespace std::chrono_literals;

TEST(TextFromBody, LinesPiecesAndTrimming) {
  EXPECT_EQ(TextFromBody("1.4\n"), L"1.4");
  EXPECT_EQ(TextFromBody("1.4\r\n"), L"1.4");
  EXPECT_EQ(TextFromBody("  a\nb\n"), L"a\n\nb");
  EXPECT_EQ(TextFromBody(""), L"");
  // A 5000-byte line keeps its first 4096 bytes.
  EXPECT_EQ(TextFromBody(std::string(5000, 'x') + "\n"), std::wstring(4096, L'x'));
  // A 9000-byte line arrives in pieces of 8190 and 810 bytes, each kept whole up to 4096.
  EXPECT_EQ(TextFromBody(std::string(9000, 'y')),
            std::wstring(4096, L'y') + L"\n" + std::wstring(810, L'y'));
}

TEST(HttpGetText, RetriesAndRefusesErrorPages) {
  std::string error = "stale";
  // The server answers requests in order, one entry each: two error pages, then the version.
  testsupport::LoopbackHttpServer flaky({{500, "error page 9.9"}, {404, "9.9"}, {200, "1.4\n"}});
  EXPECT_EQ(HttpGetText(flaky.Url("/ver.html"), nullptr, &error), L"1.4");
  // Three requests: the 500 and the 404 are both retried until the 200 arrives.
  EXPECT_EQ(flaky.Requests().size(), 3u);
  // A success clears the error text left over from an earlier call.
  EXPECT_EQ(error, "");
  testsupport::LoopbackHttpServer broken({{500, "9.9"}, {500, "9.9"}, {404, "9.9"}, {200, "1.4"}});
  EXPECT_EQ(HttpGetText(broken.Url(), nullptr, &error), L"");
  // Attempts end after three, so the queued 200 is never requested, and the last status is the one
  // the error reports.
  EXPECT_EQ(broken.Requests().size(), 3u);
  EXPECT_EQ(error, "HTTP 404");
}

TEST(HttpGetText, TellsWhyEveryAttemptFailed) {
  std::string error;
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/ver.html";
  EXPECT_EQ(HttpGetText(refused, nullptr, &error), L"");
  // A refused connection reports a network error with a numeric code; the rest of the message is
  // not pinned.
  EXPECT_TRUE(error.starts_with("Network error (7:")) << error;
  EXPECT_EQ(HttpGetText("not an address", nullptr, &error), L"");
  // A malformed address fails before any request, with its own message.
  EXPECT_EQ(error, "Bad URL");
  // An empty page is an answer, not a failure.
  testsupport::LoopbackHttpServer empty({{200, ""}});
  EXPECT_EQ(HttpGetText(empty.Url(), nullptr, &error), L"");
  EXPECT_EQ(error, "");
}

// No placeholder address reaches a resolver: each lies under the reserved ".invalid".
TEST(PlaceholderAddresses, AllUnderInvalid) {
  const auto host = [](std::string_view address) {
    const std::size_t start = address.find("://");
    const std::string_view rest = address.substr(start == std::string_view::npos ? 0 : start + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?")));
  };
  // The update and download addresses currently in effect are checked as well as the built-in
  // ones.
  const std::string addresses[] = {
      report::kReportUrl,
      platform::WideToUtf8(help_links::kMainSiteUrl),
      platform::WideToUtf8(kBuiltinUpdateUrl),
      platform::WideToUtf8(kBuiltinDownloadUrl),
      platform::WideToUtf8(CurrentUpdateUrl()),
      platform::WideToUtf8(CurrentDownloadUrl()),
  };
  for (const std::string& address : addresses) {
    EXPECT_TRUE(host(address).ends_with(".invalid")) << address;
  }
}

TEST(FetchedVersion, BackgroundDecisions) {
  struct Case {
    const wchar_t* text;
    bool disable;
    bool onceMajor;
    FetchOutcome expected;
  };
  // With 1.3 as the running version, an older, equal or unreadable answer stores the time without
  // an offer; 1.4 is offered, and 2.0 is offered as major. With updates disabled, 1.4 is still
  // offered unless onceMajor is also set. An empty answer stores nothing.
  const Case cases[] = {
      {L"1.3", false, false, {true, false, false}},
      {L"1.2", false, false, {true, false, false}},
      {L"abc", false, false, {true, false, false}},
      {L"1.4", false, false, {true, true, false}},
      {L"2.0", false, false, {true, true, true}},
      {L"1.4", true, false, {true, true, false}},
      {L"1.4", true, true, {true, false, false}},
      {L"", false, false, {false, false, false}},
  };
  for (const Case& c : cases) {
    const FetchOutcome outcome = EvaluateFetchedVersion(c.text, c.disable, c.onceMajor);
    EXPECT_EQ(outcome.storeTime, c.expected.storeTime) << c.text;
    EXPECT_EQ(outcome.notify, c.expected.notify) << c.text;
    EXPECT_EQ(outcome.major, c.expected.major) << c.text;
  }
  // The overlong build number is cut here to 1.4.56789, nine characters.
  EXPECT_EQ(CutVersionText(L"1.4.5678901234"), L"1.4.56789");
  // A leading blank and trailing letters are passed over; text that starts with a letter gives 0.
  EXPECT_DOUBLE_EQ(VersionNumber(L" 1.25rc"), 1.25);
  EXPECT_DOUBLE_EQ(VersionNumber(L"v2"), 0);
  // FetchIsDue(now, last): 100,000 apart is due, 50,000 apart is not.
  EXPECT_TRUE(FetchIsDue(200000, 100000));
  EXPECT_FALSE(FetchIsDue(100000, 50000));
  EXPECT_FALSE(FetchIsDue(100000, 200000));  // clock set back
  EXPECT_TRUE(OffersUpdate(L"1.2", L"1.3"));
  // 1.30 counts as newer than 1.3, so the comparison is not by numeric value; an empty offer is
  // never an update.
  EXPECT_TRUE(OffersUpdate(L"1.30", L"1.3"));
  EXPECT_FALSE(OffersUpdate(L"1.3", L"1.3"));
  EXPECT_FALSE(OffersUpdate(L"", L"1.3"));
}

// State shared by the test and the check thread's hooks; every hook takes the mutex before
// touching it.
struct LoopState {
  std::mutex mutex;
  std::int64_t lastUpdate = 0;
  bool disable = false;
  int fetches = 0;
  std::vector<std::wstring> offers;
};

UpdateCheckHooks HooksFor(LoopState& state, std::wstring answer) {
  UpdateCheckHooks hooks;
  // A fixed clock: once the first fetch has stored 1,000,000, now minus last is 0, and no later
  // pass is due.
  hooks.now = [] { return std::int64_t{1'000'000}; };
  // Counts its calls so the tests can prove how many fetches the loop made; the stop flag passed
  // in is not looked at.
  hooks.fetch = [&state, answer](const std::atomic<bool>&) {
    std::lock_guard lock(state.mutex);
    ++state.fetches;
    return answer;
  };
  hooks.lastUpdate = [&state] { std::lock_guard lock(state.mutex); return state.lastUpdate; };
  hooks.disableUpdates = [&state] { std::lock_guard lock(state.mutex); return state.disable; };
  hooks.onceMajorUpdate = [] { return false; };
  hooks.storeLastUpdate = [&state](std::int64_t now) {
    std::lock_guard lock(state.mutex);
    state.lastUpdate = now;
  };
  hooks.notify = [&state](const std::wstring& version, bool) {
    std::lock_guard lock(state.mutex);
    state.offers.push_back(version);
  };
  return hooks;
}

TEST(UpdateCheckThread, FetchesOnceADayAndStopsAtOnce) {
  LoopState state;
  {
    UpdateCheckThread thread(HooksFor(state, L"1.4"), 10ms);
    const auto offered = [&state] {
      std::lock_guard lock(state.mutex);
      return !state.offers.empty();
    };
    // Waits up to 500 × 10 ms = 5 s for the offer, with the loop passing every 10 ms.
    for (int i = 0; i < 500 && !offered(); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);  // further passes find the fetch not due
    const auto start = std::chrono::steady_clock::now();
    thread.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
  // Read after the block has destroyed the thread, so no hook runs at the same time; many passes
  // still made only one fetch.
  EXPECT_EQ(state.fetches, 1);
  EXPECT_EQ(state.lastUpdate, 1'000'000);
  EXPECT_EQ(state.offers, (std::vector<std::wstring>{L"1.4"}));

  // A long pause still ends at once on Stop.
  LoopState idle;
  // One unit before the fixed now, so the first pass finds no fetch due and the thread goes
  // straight into its one-hour pause.
  idle.lastUpdate = 999'999;
  UpdateCheckThread sleeper(HooksFor(idle, L"1.4"), std::chrono::hours(1));
  const auto start = std::chrono::steady_clock::now();
  sleeper.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(idle.fetches, 0);
}

TEST(UpdateCheckThread, EndsWhenTheCheckIsSwitchedOff) {
  LoopState state;
  state.disable = true;
  // With updates disabled, the loop fetches once and then ends by itself, which makes Running()
  // false.
  UpdateCheckThread thread(HooksFor(state, L""), 10ms);
  for (int i = 0; i < 500 && thread.Running(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(state.fetches, 1);
  EXPECT_EQ(state.lastUpdate, 0);  // an empty answer stores nothing
}

}  // namespace
}  // namespace update_check
