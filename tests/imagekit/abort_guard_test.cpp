#include "imagekit/formats/raw/abort_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using imagekit::RunCatchingAbort;

TEST(AbortGuard, AnAbortInsideTheStepFailsItAndTheGuardStaysArmed) {
  int runs = 0;
  auto aborts = [](void* count) {
    ++*static_cast<int*>(count);
    std::abort();
  };
  auto returns = [](void* count) { ++*static_cast<int*>(count); };
  EXPECT_FALSE(RunCatchingAbort(aborts, &runs));
  EXPECT_TRUE(RunCatchingAbort(returns, &runs));
  EXPECT_FALSE(RunCatchingAbort(aborts, &runs));
  EXPECT_EQ(runs, 3);
}

TEST(AbortGuardDeathTest, AnAbortOutsideAStepStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        RunCatchingAbort([](void*) {}, nullptr);
        std::abort();
      },
      "");
}

}  // namespace
