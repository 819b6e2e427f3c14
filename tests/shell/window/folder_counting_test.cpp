// The counting protocol and the open thread over the Enron fixture mailbox.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "shell/window/archive_opener.h"
#include "shell/window/folder_counter.h"
#include "shell/window/folder_tree_model.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace {

namespace fs = std::filesystem;

// TAMBLET_FIXTURE_DIR is supplied at build time; the folder and mail counts are what the fixture
// is expected to hold.
const fs::path kEnron = fs::path(TAMBLET_FIXTURE_DIR) / "enron.pst";
constexpr std::size_t kEnronFolders = 11;
constexpr int64_t kEnronMails = 71;

// The reports of one count, as the window receives them.
class ReportLog {
 public:
  // The returned callback runs on the counter's thread, so each report is appended under the mutex
  // and waiters are woken after it.
  FolderCounter::Report Sink() {
    return [this](int32_t folder, bool final) {
      std::lock_guard<std::mutex> lock(mutex_);
      reports_.push_back({folder, final});
      changed_.notify_all();
    };
  }
  // Returns false if 20 seconds pass without the latest report being a final one.
  bool WaitForFinal() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] {
      return !reports_.empty() && reports_.back().second;
    });
  }
  // Returns a copy taken under the lock, so the caller never reads the vector while the counter
  // appends to it.
  std::vector<std::pair<int32_t, bool>> Reports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int32_t, bool>> reports_;
};

class FolderCountingTest : public ::testing::Test {
 protected:
  // Skips rather than fails when the fixture file is absent.
  void SetUp() override {
    if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
    std::string error;
    ASSERT_TRUE(archive_.Open(kEnron, error, true)) << error;
    ASSERT_EQ(archive_.folders.size(), kEnronFolders);
  }

  testsupport::ScratchRuntimeFolder runtime_;
  PstArchive archive_;
};

// Expected protocol: one non-final report per folder index from 0 to 10, then a single (-1, true),
// twelve in all.
TEST_F(FolderCountingTest, ReportsEachFolderInOrderThenTheEndOnce) {
  ReportLog log;
  FolderCounter counter(archive_);
  counter.Start(log.Sink());
  ASSERT_TRUE(log.WaitForFinal());
  counter.Stop();
  const auto reports = log.Reports();
  ASSERT_EQ(reports.size(), kEnronFolders + 1);
  for (std::size_t i = 0; i < kEnronFolders; ++i) {
    EXPECT_EQ(reports[i], std::make_pair(static_cast<int32_t>(i), false));
  }
  EXPECT_EQ(reports.back(), std::make_pair(-1, true));
  EXPECT_TRUE(counter.Finished());
  const std::vector<bool> all(kEnronFolders, true);
  EXPECT_EQ(CountCheckedMessages(archive_.folders, all), kEnronMails);
  // Once finished, ResumeIfUnfinished is expected to start nothing and return false.
  EXPECT_FALSE(counter.ResumeIfUnfinished(log.Sink()));
  // The counts came from the node database: the library's file was never needed.
  EXPECT_NE(archive_.nodeDatabase, nullptr);
  EXPECT_EQ(archive_.file, nullptr);
}

TEST_F(FolderCountingTest, StoppedCountSendsNoFinalAndResumes) {
  ReportLog log;
  FolderCounter counter(archive_);
  // The first report holds the counter long enough for the stop to land before the next.
  std::promise<void> firstReport;
  std::atomic<bool> signalled{false};
  // exchange lets only the first report fulfil the promise, since a second set_value on a
  // std::promise throws; the 200 ms sleep keeps the counter inside that first report while Stop is
  // called.
  counter.Start([&, sink = log.Sink()](int32_t folder, bool final) {
    sink(folder, final);
    if (!signalled.exchange(true)) {
      firstReport.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  firstReport.get_future().wait();
  counter.Stop();
  EXPECT_EQ(log.Reports().size(), 1u);
  EXPECT_FALSE(counter.Finished());
  for (const auto& report : log.Reports()) EXPECT_FALSE(report.second);

  ReportLog resumed;
  ASSERT_TRUE(counter.ResumeIfUnfinished(resumed.Sink()));
  ASSERT_TRUE(resumed.WaitForFinal());
  counter.Stop();
  // The resumed count is expected to report every folder again, not only those left, plus its
  // final report.
  EXPECT_EQ(resumed.Reports().size(), kEnronFolders + 1);
  EXPECT_TRUE(counter.Finished());
}

TEST_F(FolderCountingTest, EmptyTableStartsNothing) {
  // Close empties the folder table, so Start is expected to send no report and resume to decline.
  archive_.Close();
  ReportLog log;
  FolderCounter counter(archive_);
  counter.Start(log.Sink());
  counter.Stop();
  EXPECT_TRUE(log.Reports().empty());
  EXPECT_FALSE(counter.ResumeIfUnfinished(log.Sink()));
}

TEST(FolderTreeModelTest, ItemTextAndAutoSelection) {
  std::vector<PstFolderInfo> folders(3);
  folders[0].name = L"root";
  folders[1].name = L"Inbox";
  folders[1].parentIndex = 0;
  folders[2].name = L"Sent";
  folders[2].parentIndex = 0;
  EXPECT_EQ(FolderItemText(folders[1]), L"Inbox");
  EXPECT_EQ(AutoSelectTarget(folders, false), std::nullopt);
  // All empty: the final report picks the first folder below the root.
  for (auto& folder : folders) folder.messageCount = 0;
  // Once a count is set, the item text carries it in brackets.
  EXPECT_EQ(FolderItemText(folders[1]), L"Inbox (0)");
  EXPECT_EQ(AutoSelectTarget(folders, false), std::nullopt);
  // With every count zero, a target is chosen only on the final report, and it is folder 1, the
  // first below the root.
  EXPECT_EQ(AutoSelectTarget(folders, true), 1);
  folders[2].messageCount = 5;
  // A folder with messages is chosen without waiting for the final report.
  EXPECT_EQ(AutoSelectTarget(folders, false), 2);
  EXPECT_EQ(AutoSelectTarget({}, true), std::nullopt);
  EXPECT_EQ(CountCheckedMessages(folders, {true, true, false}), 0);
  EXPECT_EQ(CountCheckedMessages(folders, {false, false, true}), 5);
  // Read whole, a folder counts the e-mail it lists: none of two items of another class.
  folders[1].messageCount = 2;
  EXPECT_EQ(CountCheckedMessages(folders, {false, true, true}), 7);
  folders[1].complete = true;
  // Marked complete with no cache indices, folder 1 now adds 0, so 0 plus 5 gives 5; with one
  // cache index it adds 1, giving 6.
  EXPECT_EQ(CountCheckedMessages(folders, {false, true, true}), 5);
  folders[1].cacheIndices = {0};
  EXPECT_EQ(CountCheckedMessages(folders, {false, true, true}), 6);
}

// The opener's report for a path, waited for.
std::pair<bool, std::string> OpenAndWait(PstArchive& archive, const fs::path& path) {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::pair<bool, std::string>> result;
  ArchiveOpener opener;
  // Start is expected to succeed once and refuse a second call while the first open runs; the
  // callback fills result under the mutex because the wait below reads it from this thread.
  EXPECT_TRUE(opener.Start(archive, path, [&](bool opened, const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex);
    result.emplace(opened, error);
    done.notify_all();
  }));
  EXPECT_TRUE(opener.Opening());
  EXPECT_FALSE(opener.Start(archive, path, [](bool, const std::string&) {}));
  {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait_for(lock, std::chrono::seconds(20), [&] { return result.has_value(); });
  }
  // Finish is called after the report, and Opening is expected to be false afterwards; a timed-out
  // wait yields (false, "no report").
  opener.Finish();
  EXPECT_FALSE(opener.Opening());
  return result.value_or(std::make_pair(false, std::string("no report")));
}

TEST(ArchiveOpenerTest, OpensOnItsThreadAndReportsErrors) {
  testsupport::ScratchRuntimeFolder runtime;
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  PstArchive archive;
  auto [opened, error] = OpenAndWait(archive, kEnron);
  EXPECT_TRUE(opened) << error;
  EXPECT_EQ(archive.folders.size(), kEnronFolders);
  archive.Close();

  const fs::path damaged = runtime.path() / "damaged.pst";
  // A plain text file is expected to fail to open with a non-empty error and leave the folder
  // table empty.
  std::ofstream(damaged) << "this is not a mailbox";
  std::tie(opened, error) = OpenAndWait(archive, damaged);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(archive.folders.empty());
}

}  // namespace
