/*
 * Checks the three states of InstanceLock on a lock file. While one lock holds the file, it is
 * kFirst and a second lock on the same file is kSecond. Once both are destroyed, a new lock is
 * kFirst again. A path whose folder does not exist gives kUnavailable.
 */
#include "shell/app/instance_lock.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

TEST(InstanceLock, FirstHolderWinsUntilItEndsThenTheNextStartIsFirst) {
  testsupport::ScratchFolder scratch;
  const auto file = scratch.path() / "instance.lock";
  {
    InstanceLock first(file);
    EXPECT_EQ(first.state(), InstanceLock::State::kFirst);
    InstanceLock second(file);
    EXPECT_EQ(second.state(), InstanceLock::State::kSecond);
  }
  EXPECT_EQ(InstanceLock(file).state(), InstanceLock::State::kFirst);
}

TEST(InstanceLock, LockFileThatCannotBeOpenedLeavesTheStateUnavailable) {
  testsupport::ScratchFolder scratch;
  EXPECT_EQ(InstanceLock(scratch.path() / "missing" / "instance.lock").state(),
            InstanceLock::State::kUnavailable);
}

}  // namespace
