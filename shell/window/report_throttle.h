// Holds a worker's per-item reports down to a bounded rate before they reach the window: the
// first goes out at once, then at most one an interval, each carrying the latest (or, with a
// merge, everything gathered since the last one), and Flush sends what is still held at the
// worker's end, so the last report is never lost. Used from one thread at a time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The longest wait between two reports the window gets from a busy worker.
inline constexpr std::chrono::milliseconds kReportInterval{100};

template <typename Report>
class ReportThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  using Send = std::function<void(Report report)>;
  // Folds a newer report into the one held; without it the newer one replaces it.
  using Merge = std::function<void(Report& held, Report&& newer)>;

  explicit ReportThrottle(Send send, Merge merge = {}, Clock::duration interval = kReportInterval,
                          std::function<Clock::time_point()> now = &Clock::now)
      : send_(std::move(send)), merge_(std::move(merge)), interval_(interval), now_(std::move(now)) {}

  // Holds the report, and sends what is held when the interval since the last one has passed.
  void Offer(Report report) {
    if (held_ && merge_) {
      merge_(*held_, std::move(report));
    } else {
      held_ = std::move(report);
    }
    const Clock::time_point now = now_();
    if (lastSent_ && now - *lastSent_ < interval_) return;
    lastSent_ = now;
    SendHeld();
  }
  // Sends the report still held, if any.
  void Flush() {
    if (held_) SendHeld();
  }

 private:
  void SendHeld() {
    Report report = std::move(*held_);
    held_.reset();
    send_(std::move(report));
  }

  Send send_;
  Merge merge_;
  Clock::duration interval_;
  std::function<Clock::time_point()> now_;
  std::optional<Report> held_;
  std::optional<Clock::time_point> lastSent_;
};
