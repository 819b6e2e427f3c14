// Death tests of crash capture: each crash happens in a forked child, and the parent reads
// the log line and the dump that the child left in the scratch folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <latch>
#include <new>
#include <thread>

#include "services/crash_capture.h"
#include "services/diagnostic_log.h"
#include "tests/services/crash_test_support.h"
#include "tests/support/fault_death.h"

namespace crashtest {

// Calls Run while only the base part is built, through a pointer the compiler cannot see
// through; outside the anonymous namespace, so the compiler cannot know every override and
// the call goes through the pure virtual slot.
struct PureBase;
PureBase* volatile underConstruction = nullptr;
struct PureBase {
  PureBase() {
    // This must be stored before CallRun runs, because CallRun reads the object back from here.
    underConstruction = this;
    // The call happens while the object's dynamic type is still PureBase, so Run resolves to the
    // pure virtual entry rather than to any override.
    CallRun();
  }
  virtual ~PureBase() = default;
  static void CallRun();
  virtual void Run() = 0;
};
void PureBase::CallRun() { underConstruction->Run(); }
// Constructing one runs PureBase's constructor first, which makes the pure virtual call; the empty
// override is never reached.
struct PureDerived : PureBase {
  void Run() override {}
};

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::MatchesRegex;

// Both volatile qualifiers make the store happen at run time, so it really faults on address 0.
void WriteThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

// Writes a marker file when destroyed, so a test can tell whether static destructors ran.
class DestructionMarker {
 public:
  explicit DestructionMarker(std::filesystem::path file) : file_(std::move(file)) {}
  // A temporary stream creates the file and writes the word as the object dies, so the file exists
  // only if this destructor ran.
  ~DestructionMarker() { std::ofstream(file_) << "destroyed"; }

 private:
  std::filesystem::path file_;
};

void KeepStaticObject(const std::filesystem::path& marker) {
  // A function-local static is built on the first call and destroyed only by the static
  // destructors of a normal exit.
  static DestructionMarker keeper(marker);
}

using CrashCaptureDeathTest = CrashCaptureTest;

// The child installs the handlers, faults on a worker thread and must die as an unguarded fault;
// the parent then checks the single log line and the dump's contents.
TEST_F(CrashCaptureDeathTest, NullWriteOnWorkerThreadLeavesOneLineAndReadableDump) {
  EXPECT_EXIT(
      {
        InstallHandlersInChild();
        InstallCrashHandlers();  // a second call installs nothing: no handler chains to itself
        std::thread worker([] {
          InstallThreadTerminateHandler();
          WriteThroughNull();
        });
        worker.join();
      },
      testsupport::DiedOfUnguardedFault(), "");

  // Only lines carrying the crash marker count; the regex requires a module-relative address and
  // dump=yes.
  const std::vector<std::string> lines = CrashLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], MatchesRegex("code=0xC0000005 at=crash_tests\\+0x[0-9a-f]+ dump=yes"));

  const MinidumpContents dump = OnlyDump();
  EXPECT_EQ(dump.processorArchitecture, 9);  // AMD64
  EXPECT_EQ(dump.platformId, 0x8201u);       // Linux
  EXPECT_THAT(dump.systemDescription, ::testing::StartsWith("Linux "));
  // The exception as Linux minidump readers expect it: signal, si_code, fault address.
  ASSERT_TRUE(dump.exception.has_value());
  const DumpException& exception = *dump.exception;
  EXPECT_EQ(exception.code, static_cast<std::uint32_t>(SIGSEGV));
  EXPECT_EQ(exception.flags, static_cast<std::uint32_t>(SEGV_MAPERR));
  // The write went to address 0, so the recorded fault address is 0.
  EXPECT_EQ(exception.address, 0u);
  // On Linux the main thread's id equals the process id, so this proves the worker was the thread
  // recorded.
  EXPECT_NE(exception.threadId, dump.processId) << "the worker, not the main thread";

  // The faulting thread with its registers and the stack around its stack pointer.
  ASSERT_EQ(dump.threads.size(), 1u);
  // Only the faulting thread gets a full thread entry with registers; its id and instruction
  // pointer must match the exception record.
  const DumpThread& thread = dump.threads[0];
  EXPECT_EQ(thread.id, exception.threadId);
  EXPECT_EQ(thread.rip, exception.contextRip);
  // At least 64 bytes starting at the saved stack pointer must lie in a dumped memory range.
  EXPECT_TRUE(dump.StackMemory(thread.rsp, 64).has_value());
  // Both threads, main and worker, still appear in the thread info list.
  EXPECT_THAT(dump.threadInfoIds, ::testing::IsSupersetOf({dump.processId, thread.id}));

  // The module list places the faulting instruction where the line does.
  const DumpModule* module = dump.ModuleAt(thread.rip);
  ASSERT_NE(module, nullptr);
  EXPECT_THAT(module->name, EndsWith("/crash_tests"));
  std::ostringstream offset;
  // The offset is the instruction pointer minus the module base in lowercase hex; with rip at
  // base+0x1a2b the log line must contain "+0x1a2b ", where the trailing space ends the offset.
  offset << std::hex << thread.rip - module->base;
  EXPECT_THAT(lines[0], ::testing::HasSubstr("+0x" + offset.str() + " "));
}

// The child takes the log mutex itself and then faults on the same thread, so a handler that
// waited on that mutex would hang instead of writing the line and the dump.
TEST_F(CrashCaptureDeathTest, FaultWhileLogMutexIsHeldStillLeavesItsTraces) {
  EXPECT_EXIT(
      {
        InstallHandlersInChild();
        LogMutex().lock();
        WriteThroughNull();
      },
      testsupport::DiedOfUnguardedFault(), "");
  EXPECT_THAT(CrashLines(), ElementsAre(MatchesRegex("code=0xC0000005 .* dump=yes")));
  EXPECT_TRUE(OnlyDump().exception.has_value());
}

TEST_F(CrashCaptureDeathTest, TwoThreadsFaultingTogetherLeaveOneLineAndOneDump) {
  EXPECT_EXIT(
      {
        InstallHandlersInChild();
        std::latch start(2);
        auto crash = [&start] {
          InstallThreadTerminateHandler();
          // The latch releases both threads together so their faults overlap; only one line and
          // one dump may result.
          start.arrive_and_wait();
          WriteThroughNull();
        };
        std::thread first(crash);
        std::thread second(crash);
        first.join();
        second.join();
      },
      testsupport::DiedOfUnguardedFault(), "");
  EXPECT_EQ(CrashLines().size(), 1u);
  EXPECT_EQ(ListCrashDumps().size(), 1u);
}

// Stands for a handler that was installed before the crash handlers; _exit with a distinct code
// shows that the fault reached it.
void ExitSeven(int) { _exit(7); }

TEST_F(CrashCaptureDeathTest, UnguardedFaultIsPassedToThePreviousHandler) {
  // signal() runs before the crash handlers are installed, so ExitSeven is the previous handler;
  // exit code 7 together with one line and one dump shows that capture ran first and then passed
  // the fault on.
  EXPECT_EXIT(
      {
        signal(SIGSEGV, &ExitSeven);
        InstallHandlersInChild();
        WriteThroughNull();
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(CrashLines().size(), 1u);
  EXPECT_EQ(ListCrashDumps().size(), 1u);
}

TEST_F(CrashCaptureDeathTest, StackOverflowOnAWorkerIsCapturedOnTheSignalStack) {
  EXPECT_EXIT(
      {
        InstallHandlersInChild();
        std::thread worker([] {
          InstallThreadTerminateHandler();
          struct Recurse {
            // Each level keeps a 1 KiB volatile frame and uses it after the recursive call, so the
            // frames pile up until the worker's stack runs out; depth never goes below 0.
            static int Deeper(int depth) {
              if (depth < 0) return 0;
              volatile char frame[1024];
              frame[0] = static_cast<char>(depth);
              return Deeper(depth + 1) + frame[0];
            }
          };
          Recurse::Deeper(0);
        });
        worker.join();
      },
      testsupport::DiedOfUnguardedFault(), "");
  // This code differs from the null-write code, and dump=yes shows that capture finished even with
  // the worker's own stack exhausted.
  EXPECT_THAT(CrashLines(), ElementsAre(MatchesRegex("code=0xC00000FD .* dump=yes")));
}

// One way of ending the process without a signal fault: name labels the test, provoke runs on a
// worker thread, and line is the expected crash text.
struct EndingHookCase {
  const char* name;
  void (*provoke)();
  const char* line;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const EndingHookCase& hook, std::ostream* out) { *out << hook.name; }

class EndingHookTest : public CrashCaptureTest,
                       public ::testing::WithParamInterface<EndingHookCase> {};

// Each hook must log its kind, write a dump and exit with code 3 while skipping static
// destructors, which the marker file reveals.
TEST_P(EndingHookTest, LogsItsKindDumpsAndExitsWithThreeWithoutStaticDestructors) {
  const std::filesystem::path marker = scratch_.path() / "destroyed";
  EXPECT_EXIT(
      {
        InstallHandlersInChild();
        KeepStaticObject(marker);
        std::thread worker([provoke = GetParam().provoke] {
          InstallThreadTerminateHandler();
          provoke();
        });
        worker.join();
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_THAT(CrashLines(), ElementsAre(GetParam().line));
  const MinidumpContents dump = OnlyDump();
  // No signal caused this end, so the dump has no exception record.
  EXPECT_FALSE(dump.exception.has_value());
  ASSERT_EQ(dump.threads.size(), 1u);
  // The one thread entry is the worker that provoked the end, not the main thread.
  EXPECT_NE(dump.threads[0].id, dump.processId);
  EXPECT_TRUE(dump.StackMemory(dump.threads[0].rsp, 64).has_value());
  // The static object from KeepStaticObject was never destroyed.
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// An uncaught exception also ends in terminate, so it shares that kind, while a pure virtual call
// has its own kind; the test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(
    Hooks, EndingHookTest,
    ::testing::Values(EndingHookCase{"Terminate", [] { std::terminate(); }, "kind=terminate"},
                      EndingHookCase{"UncaughtException",
                                     [] { throw std::runtime_error("nobody catches this"); },
                                     "kind=terminate"},
                      EndingHookCase{"Abort", [] { std::abort(); }, "kind=abort"},
                      EndingHookCase{"PureVirtualCall", [] { PureDerived object; },
                                     "kind=purecall"}),
    [](const ::testing::TestParamInfo<EndingHookCase>& info) { return info.param.name; });

TEST_F(CrashCaptureDeathTest, NormalExitRunsStaticDestructors) {
  // The control for the hooks above: the marker does show a static destructor.
  const std::filesystem::path marker = scratch_.path() / "destroyed";
  EXPECT_EXIT(
      {
        KeepStaticObject(marker);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(CrashCaptureDeathTest, ImpossibleAllocationLogsOomThrowsAndTheProcessGoesOn) {
  // 2^62 bytes, which is 4611686018427387904, is more than any allocation can get, so operator new
  // throws std::bad_alloc.
  constexpr std::size_t kImpossible = std::size_t{1} << 62;
  EXPECT_EXIT(
      {
        InstallHandlersInChild();
        bool thrown = false;
        try {
          static_cast<void>(::operator new(kImpossible));
        } catch (const std::bad_alloc&) {
          thrown = true;
        }
        std::vector<int> stillWorks(1000, 1);
        std::exit(thrown && stillWorks.size() == 1000 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The out-of-memory line records the requested size in decimal, and no dump is written for it.
  EXPECT_THAT(CrashLines(), ElementsAre("kind=oom bytes=4611686018427387904"));
  EXPECT_TRUE(ListCrashDumps().empty());
}

}  // namespace
}  // namespace crashtest
