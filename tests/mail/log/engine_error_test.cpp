/*
 * Checks the last engine error. Setting text logs it as an error line without its trailing line
 * break. Empty text clears it without logging, and each thread keeps its own value.
 */
#include "mail/log/engine_error.h"

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/mail/support/pst_log_capture.h"

namespace {

using testsupport::PstLogCapture;

TEST(EngineError, TextIsLoggedAndAnEmptyOneClearsSilently) {
  PstLogCapture capture;
  EXPECT_STREQ(GetLastEngineError(), "");
  SetLastEngineError("Cannot open PST file.\r\n");
  EXPECT_STREQ(GetLastEngineError(), "Cannot open PST file.\r\n");
  SetLastEngineError("");
  EXPECT_STREQ(GetLastEngineError(), "");
  EXPECT_EQ(capture.SinkLines(), std::vector<std::string>{"error | Cannot open PST file."});
}

TEST(EngineError, EachThreadReadsItsOwnText) {
  PstLogCapture capture;
  constexpr int kThreads = 4;
  // The barrier makes every thread set its text before any thread reads, so storage shared between
  // threads would show another thread's text.
  std::barrier allSet(kThreads);
  std::vector<std::string> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &allSet, &seen] {
      SetLastEngineError("failure " + std::to_string(t));
      allSet.arrive_and_wait();
      seen[t] = GetLastEngineError();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], "failure " + std::to_string(t));
  // The main thread never set one, so it still reads empty.
  EXPECT_STREQ(GetLastEngineError(), "");
}

}  // namespace
