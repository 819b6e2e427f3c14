// Forked child processes for tests of what several processes do at once.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// Runs body in a forked child, which ends with exit code 0 when body raised no failure.
inline pid_t RunInChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  EXPECT_GT(pid, 0);
  return pid;
}

// Runs check over and over until every child has ended, and expects each to end with 0.
inline void WaitForChildren(std::vector<pid_t> children, const std::function<void()>& check) {
  while (!children.empty()) {
    check();
    for (auto it = children.begin(); it != children.end();) {
      int status = 0;
      const pid_t ended = ::waitpid(*it, &status, WNOHANG);
      if (ended == 0) {
        ++it;
        continue;
      }
      EXPECT_TRUE(ended == *it && WIFEXITED(status) && WEXITSTATUS(status) == 0);
      it = children.erase(it);
    }
  }
}

}  // namespace testsupport
