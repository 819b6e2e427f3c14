// Dumps written on demand in the test process itself, read back with the test reader; and
// the description of code addresses.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <latch>
#include <sstream>
#include <thread>

#include "services/crash_capture.h"
#include "tests/services/crash_test_support.h"

namespace crashtest {
namespace {

using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::Field;

using CrashDumpNowTest = CrashCaptureTest;

TEST_F(CrashDumpNowTest, DumpDescribesTheCallingThreadTheModulesAndEveryThread) {
  std::latch done(1);
  // Kept alive on the latch so that a second thread exists while the dump is written.
  std::thread idle([&done] { done.wait(); });
  // Entries of /proc/self/task are thread ids, and the main thread's id equals the process id, so
  // the other entry is the idle thread; the result is 0 if none is found.
  const pid_t idleId = [&] {
    // The idle thread's id, from /proc/self/task (every entry other than ours).
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
      const pid_t id = std::stoi(entry.path().filename());
      if (id != getpid()) return id;
    }
    return 0;
  }();

  // Written before the latch is released, so the idle thread is still alive.
  const std::filesystem::path path = WriteCrashDumpNow();
  done.count_down();
  idle.join();

  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path, NewestCrashDump());
  const MinidumpContents dump = OnlyDump();
  EXPECT_EQ(dump.flags, 0x1000u);
  EXPECT_EQ(dump.processorArchitecture, 9);
  EXPECT_EQ(dump.processId, static_cast<std::uint32_t>(getpid()));
  EXPECT_FALSE(dump.exception.has_value());

  // Only the calling thread gets a full entry with registers; the idle thread shows up in the
  // thread info list checked below.
  ASSERT_EQ(dump.threads.size(), 1u);
  const DumpThread& thread = dump.threads[0];
  EXPECT_EQ(thread.id, static_cast<std::uint32_t>(gettid()));
  EXPECT_EQ(thread.contextFlags & 0x10000F, 0x10000Fu);  // control, integer, segments, FP
  const DumpModule* codeModule = dump.ModuleAt(thread.rip);
  ASSERT_NE(codeModule, nullptr);
  EXPECT_THAT(codeModule->name, EndsWith("/crash_tests"));
  // The dumped stack holds this frame's own variables.
  const auto stackBytes = dump.StackMemory(thread.rsp, 16);
  ASSERT_TRUE(stackBytes.has_value());
  // path is a local of this frame, so its address must lie in the dumped stack.
  const auto here = reinterpret_cast<std::uint64_t>(&path);
  EXPECT_TRUE(dump.StackMemory(here, sizeof path).has_value());

  EXPECT_THAT(dump.modules, Contains(Field(&DumpModule::name, ::testing::HasSubstr("libc.so"))));
  EXPECT_THAT(dump.threadInfoIds,
              ::testing::IsSupersetOf({static_cast<std::uint32_t>(getpid()),
                                       static_cast<std::uint32_t>(idleId)}));
}

TEST_F(CrashDumpNowTest, NoDumpWithoutAFolder) {
  services::OverrideCrashDumpFolder(scratch_.path() / "missing");
  EXPECT_EQ(WriteCrashDumpNow(), std::filesystem::path());
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

// noinline and the empty asm keep the function a real body at its own address inside the test
// binary.
__attribute__((noinline)) void SomeCode() { asm volatile(""); }

TEST(DescribeCodeAddressTest, NamesTheModuleAndTheOffsetFromItsBase) {
  const void* code = reinterpret_cast<const void*>(&SomeCode);
  Dl_info info{};
  ASSERT_NE(dladdr(code, &info), 0);
  std::ostringstream expected;
  // The expected form is the module file name, then +0x and the lowercase hex offset of the
  // address from the module's load base.
  expected << "crash_tests+0x" << std::hex
           << (reinterpret_cast<std::uintptr_t>(code) -
               reinterpret_cast<std::uintptr_t>(info.dli_fbase));
  EXPECT_EQ(DescribeCodeAddress(code), expected.str());

  Dl_info libcInfo{};
  // getpid resolves into libc, so its description names libc.so.6.
  ASSERT_NE(dladdr(reinterpret_cast<const void*>(&getpid), &libcInfo), 0);
  EXPECT_THAT(DescribeCodeAddress(reinterpret_cast<const void*>(&getpid)),
              ::testing::StartsWith("libc.so.6+0x"));
}

TEST(DescribeCodeAddressTest, AddressOutsideEveryModuleIsPrintedAtPointerWidth) {
  // An address in no module is printed as 0x plus 16 hex digits, so nullptr gives all zeros.
  EXPECT_EQ(DescribeCodeAddress(nullptr), "0x0000000000000000");
  void* anonymous = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(anonymous, MAP_FAILED);
  std::ostringstream expected;
  // An anonymous mapping belongs to no module; outside modules the digits are uppercase and zero
  // padded.
  expected << "0x" << std::uppercase << std::hex << std::setw(16) << std::setfill('0')
           << reinterpret_cast<std::uintptr_t>(anonymous);
  EXPECT_EQ(DescribeCodeAddress(anonymous), expected.str());
  munmap(anonymous, 4096);
}

}  // namespace
}  // namespace crashtest
