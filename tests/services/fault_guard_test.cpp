/*
 * Tests RunGuarded, which runs a step with an argument and returns true when the step returns.
 * When a guardable fault occurs it returns false with that fault's Windows code and leaves the
 * thread able to guard again. Each helper provokes one kind of fault, and the parameterized test
 * runs them all. Further tests cover nested guards, exceptions passing through, abort and stack
 * overflow left uncaught, and faults on one thread beside guarded work on another.
 */
#include "services/fault_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "services/crash_capture.h"
#include "tests/support/fault_death.h"
#include "tests/support/scratch_folder.h"

namespace {

void Nothing(void*) {}

void WriteThroughNull(void*) {
  volatile int* volatile target = nullptr;
  *target = 1;
}

// volatile keeps the division at run time, where dividing by zero raises SIGFPE.
void DivideIntegerByZero(void*) {
  volatile int numerator = 1;
  volatile int zero = 0;
  volatile int result = numerator / zero;
  static_cast<void>(result);
}

void DivideFloatByZero(void*) {
  // Floating division by zero gives infinity unless this trap is enabled; the test turns the trap
  // off again after the run.
  feenableexcept(FE_DIVBYZERO);
  volatile double zero = 0.0;
  volatile double result = 1.0 / zero;
  static_cast<void>(result);
}

// ud2 is defined to be an invalid instruction, so executing it raises SIGILL.
void ExecuteIllegalInstruction(void*) { asm volatile("ud2"); }

// Reads a page of a mapped file that lies past the file's end.
void ReadPastMappedFile(void* path) {
  // O_CREAT makes an empty file, so the second mapped page lies past its end and reading it raises
  // SIGBUS; the mapping stays valid after close.
  const int fd = open(static_cast<const char*>(path), O_RDWR | O_CREAT, 0600);
  const long page = sysconf(_SC_PAGESIZE);
  auto* mapped = static_cast<volatile char*>(
      mmap(nullptr, static_cast<std::size_t>(page) * 2, PROT_READ, MAP_SHARED, fd, 0));
  close(fd);
  static_cast<void>(mapped[page]);
}

// The calling thread's blocked signals, one flag per signal number.
std::vector<bool> BlockedSignals() {
  sigset_t mask;
  // A null new set with SIG_BLOCK only reads the current mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  std::vector<bool> blocked;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    blocked.push_back(sigismember(&mask, signalNumber) == 1);
  return blocked;
}

struct FaultCase {
  const char* name;
  GuardedStep step;
  std::uint32_t code;
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class GuardedFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(GuardedFaultTest, FaultBecomesFalseWithItsWindowsCode) {
  testsupport::ScratchFolder scratch;
  // Only ReadPastMappedFile uses this argument; the other steps ignore it.
  std::string file = (scratch.path() / "short").string();
  std::uint32_t code = 0;
  const std::vector<bool> blockedBefore = BlockedSignals();
  const bool returned = RunGuarded(GetParam().step, file.data(), &code);
  // Clears the floating point trap and the flags left by the float case, so later code does not
  // trap.
  fedisableexcept(FE_ALL_EXCEPT);
  feclearexcept(FE_ALL_EXCEPT);
  EXPECT_FALSE(returned);
  EXPECT_EQ(code, GetParam().code) << std::hex << code;
  // The fault signal is not left blocked behind the jump.
  EXPECT_EQ(BlockedSignals(), blockedBefore);
  // The thread goes on guarding after a caught fault.
  EXPECT_FALSE(RunGuarded(&WriteThroughNull, nullptr, nullptr));
  // A step that returns still gives true after the faults.
  EXPECT_TRUE(RunGuarded(&Nothing, nullptr, &code));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GuardedFaultTest,
    ::testing::Values(FaultCase{"NullWrite", &WriteThroughNull, 0xC0000005},
                      FaultCase{"PastMappedFile", &ReadPastMappedFile, 0xC0000006},
                      FaultCase{"IllegalInstruction", &ExecuteIllegalInstruction, 0xC000001D},
                      FaultCase{"IntegerDivide", &DivideIntegerByZero, 0xC0000094},
                      FaultCase{"FloatDivide", &DivideFloatByZero, 0xC000008E}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(FaultGuardTest, StepThatReturnsGivesTrueAndLeavesTheCodeAlone) {
  std::uint32_t code = 42;
  // code keeps 42, since a step that returns leaves it untouched.
  EXPECT_TRUE(RunGuarded(&Nothing, nullptr, &code));
  EXPECT_EQ(code, 42u);
}

struct NestedRun {
  bool innerReturned = true;
  std::uint32_t innerCode = 0;
  bool faultAfterInner = false;
};

// Runs a faulting inner guard and, if asked, faults again after that guard has ended; the outer
// guard's result shows which guard caught each fault.
void RunFaultingInnerGuard(void* argument) {
  auto& run = *static_cast<NestedRun*>(argument);
  run.innerReturned = RunGuarded(&WriteThroughNull, nullptr, &run.innerCode);
  if (run.faultAfterInner) DivideIntegerByZero(nullptr);
}

TEST(FaultGuardTest, FaultInNestedGuardUnwindsToTheInnerOne) {
  NestedRun run;
  std::uint32_t outerCode = 0;
  // The inner guard catches the null write, so the step returns and the outer code stays 0.
  EXPECT_TRUE(RunGuarded(&RunFaultingInnerGuard, &run, &outerCode));
  EXPECT_FALSE(run.innerReturned);
  EXPECT_EQ(run.innerCode, 0xC0000005u);
  EXPECT_EQ(outerCode, 0u);
}

TEST(FaultGuardTest, FaultAfterTheInnerGuardEndedGoesToTheOuterOne) {
  NestedRun run;
  run.faultAfterInner = true;
  std::uint32_t outerCode = 0;
  // With the inner guard already ended, the integer divide reaches the outer guard.
  EXPECT_FALSE(RunGuarded(&RunFaultingInnerGuard, &run, &outerCode));
  EXPECT_FALSE(run.innerReturned);
  EXPECT_EQ(outerCode, 0xC0000094u);
}

void Throw(void*) { throw std::runtime_error("passes through"); }

TEST(FaultGuardDeathTest, ExceptionPassesThroughAndLeavesNoGuardBehind) {
  // The child forked by EXPECT_EXIT inherits this thread's state after the throw, so the null
  // write must kill it.
  EXPECT_THROW(RunGuarded(&Throw, nullptr, nullptr), std::runtime_error);
  // The guard is gone with the exception: a later fault is not caught by it.
  EXPECT_EXIT(WriteThroughNull(nullptr), testsupport::DiedOfUnguardedFault(), "");
}

void Abort(void*) { std::abort(); }

TEST(FaultGuardDeathTest, AbortIsNotCaught) {
  // SIGABRT is not turned into false; the process dies of it.
  EXPECT_EXIT(RunGuarded(&Abort, nullptr, nullptr), ::testing::KilledBySignal(SIGABRT), "");
}

void OverflowStack(void* depth) {
  volatile char frame[1024];
  frame[0] = 1;
  // next is depth plus 1, so it stays positive and the recursion ends only when the stack runs
  // out; each level keeps a 1 KiB frame.
  auto next = *static_cast<int*>(depth) + frame[0];
  if (next > 0) OverflowStack(&next);
}

TEST(FaultGuardDeathTest, StackOverflowIsNotCaught) {
  EXPECT_EXIT(
      {
        std::thread worker([] {
          InstallThreadTerminateHandler();
          int depth = 1;
          // The overflow's code is not guardable, so the worker must die instead of getting false
          // back.
          RunGuarded(&OverflowStack, &depth, nullptr);
          std::exit(0);  // reached only if the guard swallowed the overflow
        });
        worker.join();
      },
      testsupport::DiedOfUnguardedFault(), "");
}

void CountToAMillion(void* total) {
  auto& sum = *static_cast<std::uint64_t*>(total);
  // The sum of 1 to 1,000,000 is 1,000,000 × 1,000,001 / 2 = 500000500000, which is checked after
  // each round.
  for (std::uint64_t i = 1; i <= 1000000; ++i) sum += i;
}

TEST(FaultGuardTest, GuardedFaultsOnOneThreadLeaveAnotherThreadRunning) {
  std::atomic<bool> faultsDone{false};
  int caught = 0;
  std::thread faulting([&] {
    for (int i = 0; i < 200; ++i) {
      std::uint32_t code = 0;
      // Counts only caught faults that carry the null-write code; all 200 must be counted.
      if (!RunGuarded(&WriteThroughNull, nullptr, &code) && code == 0xC0000005) ++caught;
    }
    faultsDone = true;
  });
  int rounds = 0;
  bool allRight = true;
  // The loop runs at least 10 rounds, and keeps going until the faulting thread finishes, so the
  // guarded counting overlaps the faults.
  while (!faultsDone || rounds < 10) {
    std::uint64_t sum = 0;
    // allRight stays true only if every round returned normally with the right sum.
    allRight = RunGuarded(&CountToAMillion, &sum, nullptr) && sum == 500000500000ull && allRight;
    ++rounds;
  }
  faulting.join();
  EXPECT_EQ(caught, 200);
  EXPECT_TRUE(allRight);
}

}  // namespace
