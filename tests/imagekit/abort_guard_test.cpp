/*
 * Tests for running a step under a guard that turns an abort into a false or kAborted result, and
 * with the second guard also a fault into kFaulted. Each step is a function taking a void*
 * context, given here as captureless lambdas. The death tests check that an abort outside any step
 * still ends the program.
 */
#include "imagekit/formats/raw/abort_guard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

using imagekit::GuardedStepEnd;
using imagekit::RunCatchingAbort;
using imagekit::RunCatchingAbortAndFault;

// The counter passed as context proves each step ran. A step that returns succeeds between two
// aborting ones, so the guard keeps working after catching an abort.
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
  // The threadsafe style runs the death statement in a freshly started copy of the test program,
  // so only this statement's own calls set up the guard there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        RunCatchingAbort([](void*) {}, nullptr);
        std::abort();
      },
      "");
}

TEST(AbortGuard, BothGuardsTellAReturnAnAbortAndAFaultApart) {
  auto returns = [](void*) {};
  auto aborts = [](void*) { std::abort(); };
  auto faults = [](void*) {
    // Both the pointer and its target are volatile, so the null write is not optimised away and
    // really faults.
    volatile int* volatile target = nullptr;
    *target = 1;
  };
  EXPECT_EQ(RunCatchingAbortAndFault(faults, nullptr), GuardedStepEnd::kFaulted);
  EXPECT_EQ(RunCatchingAbortAndFault(aborts, nullptr), GuardedStepEnd::kAborted);
  EXPECT_EQ(RunCatchingAbortAndFault(returns, nullptr), GuardedStepEnd::kReturned);
}

// The fault guard's jump leaves the abort guard's step without ending it there; a later
// abort is not sent into that step's frame.
TEST(AbortGuardDeathTest, AnAbortAfterAFaultedStepStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RunCatchingAbortAndFault(
            [](void*) {
              volatile int* volatile target = nullptr;
              *target = 1;
            },
            nullptr);
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
