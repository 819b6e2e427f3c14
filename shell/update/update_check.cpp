/*
 * Decides and runs the background version check. The UpdateCheckThread constructor starts a thread
 * that repeats RunPass. When FetchIsDue finds a day has passed since the stored time, the pass
 * fetches through the hooks, cuts the text with CutVersionText, and lets EvaluateFetchedVersion
 * decide whether to store the time and whether to notify. The stop_ flag is shared by the loop,
 * the fetch hook and Stop, and the destructor calls Stop so the thread ends before hooks_ is
 * destroyed.
 */
#include "shell/update/update_check.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace update_check {

std::wstring CutVersionText(const std::wstring& text) { return platform::CutToUtf16Units(text, 9); }

double VersionNumber(const std::wstring& text) {
  const std::string narrow = platform::WideToUtf8(
      platform::TrimStart(std::wstring_view(text), std::wstring_view(L" \t\r\n\v\f")));
  double number = 0;
  const char* first = narrow.data();
  if (!narrow.empty() && narrow.front() == '+') ++first;
  const auto [end, error] = std::from_chars(first, narrow.data() + narrow.size(), number);
  // A failed parse, no digits, or an infinite or NaN value all read as 0; e.g. "  +2.05" gives
  // 2.05 and "v2" gives 0.
  if (error != std::errc() || end == first || !std::isfinite(number)) return 0;
  return number;
}

bool FetchIsDue(std::int64_t now, std::int64_t lastUpdate) {
  return now >= lastUpdate + kCheckInterval;
}

FetchOutcome EvaluateFetchedVersion(const std::wstring& text, bool disableUpdates,
                                    bool onceMajorUpdate) {
  FetchOutcome outcome;
  if (text.empty()) return outcome;
  outcome.storeTime = true;
  const double offered = VersionNumber(text);
  const double running = VersionNumber(kRunningVersion);
  // Notifying is skipped only when disableUpdates and onceMajorUpdate are both set; e.g. 2.0
  // offered against a running 1.3 is major, while 1.4 is not.
  if (offered > running && (!disableUpdates || !onceMajorUpdate)) {
    outcome.notify = true;
    outcome.major = std::trunc(offered) > std::trunc(running);
  }
  return outcome;
}

bool OffersUpdate(const std::wstring& fetched, const std::wstring& runningVersion) {
  return !fetched.empty() && fetched != runningVersion;
}

UpdateCheckThread::UpdateCheckThread(UpdateCheckHooks hooks, std::chrono::milliseconds pause)
    : hooks_(std::move(hooks)), pause_(pause) {
  thread_ = std::thread([this] { UpdateCheckLoop(); });
}

UpdateCheckThread::~UpdateCheckThread() { Stop(); }

void UpdateCheckThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool UpdateCheckThread::PauseOrStop() {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, pause_, [this] { return stop_.load(); });
}

void UpdateCheckThread::RunPass() {
  const std::int64_t now = hooks_.now();
  if (!FetchIsDue(now, hooks_.lastUpdate())) return;
  const std::wstring text = CutVersionText(hooks_.fetch(stop_));
  // A fetch cut short by Stop neither stores the time nor notifies.
  if (stop_) return;
  const FetchOutcome outcome =
      EvaluateFetchedVersion(text, hooks_.disableUpdates(), hooks_.onceMajorUpdate());
  if (outcome.storeTime) hooks_.storeLastUpdate(now);
  if (outcome.notify) hooks_.notify(text, outcome.major);
}

void UpdateCheckThread::UpdateCheckLoop() {
  while (!stop_) {
    try {
      RunPass();
      if (hooks_.disableUpdates()) break;
    } catch (const std::exception&) {
      // The pass is abandoned; the next one comes after the pause.
    }
    if (PauseOrStop()) break;
  }
  running_ = false;
}

}  // namespace update_check
