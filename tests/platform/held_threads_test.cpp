/*
 * Checks a holder of threads that do not run their functions until ResumeWorkerThreads is called.
 * Empty slots count toward Size but are skipped when resuming. When the holder is destroyed, any
 * thread still held is let run and joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "platform/held_threads.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(HeldThreads, NothingRunsUntilResumedAndEmptySlotsAreSkipped) {
  std::atomic<int> ran{0};
  std::promise<void> bothRan;
  {
    HeldThreads threads;
    threads.Add([&] {
      // Whichever thread finishes second sets the promise, so it is set exactly once.
      if (++ran == 2) bothRan.set_value();
    });
    threads.AddEmpty();
    threads.Add([&] {
      if (++ran == 2) bothRan.set_value();
    });
    EXPECT_EQ(threads.Size(), 3u);
    // The pause gives a thread that failed to wait for its release time to run, so the count of 0
    // below means something.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ran.load(), 0);
    ResumeWorkerThreads(threads);
    ASSERT_EQ(bothRan.get_future().wait_for(60s), std::future_status::ready);
    // A second call finds the threads running and changes nothing.
    ResumeWorkerThreads(threads);
  }
  EXPECT_EQ(ran.load(), 2);
}

TEST(HeldThreads, TheEndLetsHeldThreadsRunAndJoinsThem) {
  std::atomic<int> ran{0};
  {
    HeldThreads threads;
    threads.Add([&] { ++ran; });
    threads.AddEmpty();
  }
  // The one function ran although ResumeWorkerThreads was never called, so destroying the holder
  // released the held thread and waited for it.
  EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace platform
