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

// A child that has ended and is not reaped yet: a zombie until this object goes.
class ZombieChild {
 public:
  ZombieChild() : pid_(::fork()) {
    if (pid_ == 0) ::_exit(0);
    siginfo_t info{};
    // Waits for its end without reaping it.
    EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT), 0);
  }
  ~ZombieChild() { ::waitpid(pid_, nullptr, 0); }
  ZombieChild(const ZombieChild&) = delete;
  ZombieChild& operator=(const ZombieChild&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

}  // namespace testsupport
