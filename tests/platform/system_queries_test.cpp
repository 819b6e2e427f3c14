// The processors a process may use follow its affinity, not the machine's count.
#include "platform/system_queries.h"

#include <sched.h>

#include <gtest/gtest.h>

namespace {

TEST(SystemQueries, UsableProcessorsFollowTheAffinity) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_LE(platform::GetUsableProcessorCount(), platform::GetProcessorCount());
  int allowed = 0;
  while (!CPU_ISSET(allowed, &before)) ++allowed;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(allowed, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(platform::GetUsableProcessorCount(), 1u);
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
}

}  // namespace
