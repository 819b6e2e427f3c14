// The export job's thread against a scripted export: one job at a time, the Stop command's
// cancel, progress reports, and results of stopped jobs made stale.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "shell/window/attachment_export_job.h"

namespace {

using namespace std::chrono_literals;

// The window around the runner: a scripted export that can be held until cancelled, the
// progress and the posted results.
class ExportHarness {
 public:
  // The three callbacks stand in for the window: the export itself, the progress sink and the
  // result poster. Both sinks record under mutex_, and the poster wakes NextResult.
  AttachmentExportRunner runner{
      [this](const AttachmentExportJob& job, int32_t* written, int32_t* unreadable, std::string& errorText) {
        return Extract(job, written, unreadable, errorText);
      },
      [this](int32_t done, int32_t total) {
        std::lock_guard<std::mutex> lock(mutex_);
        progress.emplace_back(done, total);
      },
      [this](AttachmentExportResult result) {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(result));
        changed_.notify_all();
      }};

  // Blocks until the runner's thread has posted a result, then takes the oldest one, so results
  // come back in the order they were posted.
  AttachmentExportResult NextResult() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !posted_.empty(); });
    AttachmentExportResult result = std::move(posted_.front());
    posted_.pop_front();
    return result;
  }
  // Returns once Extract has set its counts and reached the point where it may hold, so a Launch,
  // Stop or cancel issued after it meets a job that is already running.
  void WaitUntilRunning() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return running_; });
  }

  bool holdUntilCancelled = false;
  bool fail = false;
  // Zero skips the loop in Extract; a count n sends (1, n) up to (n, n) after the two fixed
  // reports.
  int32_t reportEveryMessageOf = 0;  // reports one by one after the first ones
  std::vector<std::pair<int32_t, int32_t>> progress;

 private:
  bool Extract(const AttachmentExportJob& job, int32_t* written, int32_t* unreadable, std::string& errorText) {
    job.options.progress(job.options.progressUser, 0, 0);  // not reported
    job.options.progress(job.options.progressUser, 3, 7);
    for (int32_t done = 1; done <= reportEveryMessageOf; ++done) {
      job.options.progress(job.options.progressUser, done, reportEveryMessageOf);
    }
    *written = 2;
    *unreadable = 5;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = true;
      changed_.notify_all();
    }
    while (holdUntilCancelled && !job.options.cancelFlag->load()) std::this_thread::sleep_for(1ms);
    if (fail) errorText = "No attachments extracted.";
    return !fail;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  std::deque<AttachmentExportResult> posted_;
};

// A minimal job: one selection and the folder that the result is expected to echo back as
// outputFolder.
AttachmentExportJob Job() {
  AttachmentExportJob job;
  job.outputFolder = "/out";
  job.selections = {{1, {}}};
  return job;
}

TEST(AttachmentExportRunner, JobRunsAndReportsItsResult) {
  ExportHarness window;
  ASSERT_TRUE(window.runner.Launch(Job()));
  EXPECT_TRUE(window.runner.exporting());
  const AttachmentExportResult result = window.NextResult();
  EXPECT_TRUE(window.runner.Finish(result));
  EXPECT_FALSE(window.runner.exporting());
  EXPECT_EQ(result.jobNumber, 1);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.written, 2);
  EXPECT_EQ(result.unreadable, 5);
  EXPECT_TRUE(result.reportWritten);
  EXPECT_EQ(result.outputFolder, "/out");
  EXPECT_TRUE(result.errorText.empty());
  // Of the two fixed reports only (3, 7) reaches the window. The (0, 0) one is dropped, and with
  // reportEveryMessageOf at zero no others are sent.
  EXPECT_EQ(window.progress, (std::vector<std::pair<int32_t, int32_t>>{{3, 7}}));
}

TEST(AttachmentExportRunner, AMillionReportsReachTheWindowAsAFewEndingWithTheLast) {
  constexpr int32_t kMessages = 1'000'000;
  ExportHarness window;
  window.reportEveryMessageOf = kMessages;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(window.runner.Launch(Job()));
  const AttachmentExportResult result = window.NextResult();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(window.runner.Finish(result));
  // One at once, at most one an interval after it, and the last one.
  const auto intervals = static_cast<std::size_t>(took / kReportInterval);
  EXPECT_LE(window.progress.size(), intervals + 2) << "in " << took / 1ms << " ms";
  ASSERT_FALSE(window.progress.empty());
  EXPECT_EQ(window.progress.front(), std::make_pair(3, 7));
  EXPECT_EQ(window.progress.back(), std::make_pair(kMessages, kMessages));
}

TEST(AttachmentExportRunner, FailureCarriesTheEngineText) {
  ExportHarness window;
  window.fail = true;
  ASSERT_TRUE(window.runner.Launch(Job()));
  const AttachmentExportResult result = window.NextResult();
  EXPECT_TRUE(window.runner.Finish(result));
  EXPECT_FALSE(result.ok);
  // The engine's narrow text arrives in the result as wide text.
  EXPECT_EQ(result.errorText, L"No attachments extracted.");
}

TEST(AttachmentExportRunner, StopCommandCancelsAndTheJobEndsAsUsual) {
  ExportHarness window;
  window.holdUntilCancelled = true;
  ASSERT_TRUE(window.runner.Launch(Job()));
  window.WaitUntilRunning();
  EXPECT_FALSE(window.runner.Launch(Job()));  // one job at a time
  window.runner.RequestCancel();
  window.runner.RequestCancel();  // a second press changes nothing
  const AttachmentExportResult result = window.NextResult();
  EXPECT_TRUE(result.cancelled);
  // Extract set the counts before it began to wait, so a cancelled job still carries them.
  EXPECT_EQ(result.written, 2);
  EXPECT_TRUE(window.runner.Finish(result));

  // The next job starts with the flag cleared.
  window.holdUntilCancelled = false;
  ASSERT_TRUE(window.runner.Launch(Job()));
  const AttachmentExportResult next = window.NextResult();
  EXPECT_FALSE(next.cancelled);
  // Job numbers advance with each launch, so the second launch reports 2.
  EXPECT_EQ(next.jobNumber, 2);
  EXPECT_TRUE(window.runner.Finish(next));
}

TEST(AttachmentExportRunner, StoppedJobsResultIsStale) {
  ExportHarness window;
  window.holdUntilCancelled = true;
  ASSERT_TRUE(window.runner.Launch(Job()));
  window.WaitUntilRunning();
  window.runner.Stop();  // another mailbox opens
  // exporting is already false when Stop returns, before the stopped job's result has been taken.
  EXPECT_FALSE(window.runner.exporting());
  const AttachmentExportResult late = window.NextResult();
  // Stop moved the runner on to job number 2, so the late result of the first job no longer
  // matches and Finish refuses it.
  EXPECT_FALSE(window.runner.Finish(late));
  EXPECT_EQ(window.runner.jobNumber(), 2);
  window.runner.Stop();  // nothing runs: nothing changes
  EXPECT_EQ(window.runner.jobNumber(), 2);
}

}  // namespace
