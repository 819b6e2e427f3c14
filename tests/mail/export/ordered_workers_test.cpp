// OrderedWorkers: jobs run on its threads, or inside Submit without them, and are waited for
// in the order they were handed over, whatever order they end in.
#include "mail/export/ordered_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(OrderedWorkersTest, TheOldestIsWaitedForWhileLaterJobsEndFirst) {
  OrderedWorkers workers(3);
  ASSERT_EQ(workers.threads(), 3u);
  std::promise<void> lastEnded;
  const std::shared_future<void> last = lastEnded.get_future().share();
  std::vector<int> ended;
  std::mutex endedMutex;
  const auto note = [&](int job) {
    const std::lock_guard lock(endedMutex);
    ended.push_back(job);
  };
  // The first two wait for the third, which only three threads at once can run.
  workers.Submit([&] { last.wait(); note(0); });
  workers.Submit([&] { last.wait(); note(1); });
  workers.Submit([&] { note(2); lastEnded.set_value(); });
  EXPECT_EQ(workers.pending(), 3u);
  workers.WaitOldest();
  {
    const std::lock_guard lock(endedMutex);
    EXPECT_EQ(ended.front(), 2);
    EXPECT_NE(std::find(ended.begin(), ended.end(), 0), ended.end());
  }
  workers.WaitOldest();
  workers.WaitOldest();
  EXPECT_EQ(workers.pending(), 0u);
  EXPECT_EQ(ended.size(), 3u);
}

TEST(OrderedWorkersTest, WithoutThreadsAJobRunsInsideSubmit) {
  OrderedWorkers workers(0);
  EXPECT_EQ(workers.threads(), 0u);
  bool ran = false;
  workers.Submit([&] { ran = true; });
  EXPECT_TRUE(ran);
  workers.WaitOldest();
  EXPECT_EQ(workers.pending(), 0u);
}

TEST(OrderedWorkersTest, WhatAJobThrewReachesTheWaiterOfThatJob) {
  for (const unsigned threads : {0u, 2u}) {
    SCOPED_TRACE(threads);
    OrderedWorkers workers(threads);
    std::atomic<int> ran{0};
    workers.Submit([&] { ++ran; });
    workers.Submit([&] {
      ++ran;
      throw std::runtime_error("second");
    });
    workers.Submit([&] { ++ran; });
    EXPECT_NO_THROW(workers.WaitOldest());
    try {
      workers.WaitOldest();
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& thrown) {
      EXPECT_EQ(std::string(thrown.what()), "second");
    }
    EXPECT_NO_THROW(workers.WaitOldest());
    EXPECT_EQ(ran, 3);
  }
}

}  // namespace
