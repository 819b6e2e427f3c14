/*
 * Checks that the termination-signal watcher hands SIGTERM, SIGHUP and SIGINT to its callback on a
 * thread other than the test's, in the order raised. It also checks that a second watcher cannot
 * start while one runs, and that Stop puts back the actions the signals had before Start.
 */
#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(TerminationSignalWatcher, EachSignalReachesTheHandlerOnItsThreadThenTheOldActionReturns) {
  // Ignoring the three signals first gives Stop a known earlier action to restore, and keeps a
  // raised signal from ending the test process.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &ignore, nullptr);

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<int> received;
  const std::thread::id testThread = std::this_thread::get_id();
  bool onOtherThread = true;
  platform::TerminationSignalWatcher watcher;
  ASSERT_TRUE(watcher.Start([&](int signal) {
    std::lock_guard lock(mutex);
    onOtherThread = onOtherThread && std::this_thread::get_id() != testThread;
    received.push_back(signal);
    arrived.notify_all();
  }));
  platform::TerminationSignalWatcher second;
  EXPECT_FALSE(second.Start([](int) {}));  // one watcher per process

  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::raise(signal);
  {
    std::unique_lock lock(mutex);
    // The 30 seconds are only a ceiling; the predicate lets the wait end as soon as all three
    // signals are recorded.
    arrived.wait_for(lock, 30s, [&] { return received.size() == 3; });
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
    EXPECT_TRUE(onOtherThread);
  }
  watcher.Stop();
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << signal;
  }
  // Stopped, a new watcher may start.
  EXPECT_TRUE(second.Start([](int) {}));
  second.Stop();
  // The default actions are set again so later tests in the same process see ordinary signal
  // handling.
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal, SIG_DFL);
}

}  // namespace
