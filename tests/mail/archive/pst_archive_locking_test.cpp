// The archive's locking protocol: counting and paging yield to raised busy work, the
// window's thread appends and closes under the mutex without waiting on the counter.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "mail/archive/pst_archive.h"
#include "tests/mail/support/fake_pff_mailbox.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brantic::PstMessageInfo;

namespace {

// Long enough for a thread that is not held back to finish its work many times over.
constexpr auto kSettle = 100ms;

class ArchiveLockingTest : public ::testing::Test {
 protected:
  ArchiveLockingTest() {
    std::ofstream(file_) << std::string(4096, 'x');
    const int inbox = testsupport::AddFolder(mailbox_, 0, "Inbox", 0x21);
    mailbox_.folders[inbox].messages.resize(3);
    fake_.emplace(mailbox_);
    std::string error;
    EXPECT_TRUE(archive_.Open(file_, error, true)) << error;
  }

  template <typename Result>
  static bool Finished(const std::future<Result>& future,
                       std::chrono::milliseconds wait = kSettle) {
    return future.wait_for(wait) == std::future_status::ready;
  }

  testsupport::ScratchRuntimeFolder scratch_;
  fs::path file_ = scratch_.path() / "mailbox.pst";
  testsupport::FakeMailbox mailbox_;
  std::optional<testsupport::FakeLibpff> fake_;
  PstArchive archive_;
};

TEST_F(ArchiveLockingTest, CountingWaitsWhileTheBusyCounterIsRaised) {
  ++archive_.busyCount;  // raised, mutex still free: counting must not start
  auto count = std::async(std::launch::async, [&] { return archive_.GetFolderMessageCount(1); });
  EXPECT_FALSE(Finished(count));
  EXPECT_EQ(fake_->counters().subMessageCounts, 0);
  --archive_.busyCount;
  ASSERT_TRUE(Finished(count, 5s));
  EXPECT_EQ(count.get(), 3);
  EXPECT_EQ(archive_.GetFolderMessageCount(1), 3);  // kept, not counted again
  EXPECT_EQ(fake_->counters().subMessageCounts, 1);
}

TEST_F(ArchiveLockingTest, PagingWaitsForPriorityWorkAndThenForTheMutex) {
  std::future<bool> page;
  std::vector<PstMessageInfo> rows;
  int32_t next = 0;
  std::string error;
  {
    PstArchive::PriorityLock preview(archive_);
    EXPECT_EQ(archive_.busyCount, 1);
    page = std::async(std::launch::async,
                      [&] { return archive_.LoadMessagePage(1, 0, 100, next, rows, error, true); });
    EXPECT_FALSE(Finished(page));
  }
  EXPECT_EQ(archive_.busyCount, 0);
  ASSERT_TRUE(Finished(page, 5s));
  EXPECT_TRUE(page.get()) << error;
  EXPECT_EQ(rows.size(), 3u);
  archive_.ReleaseFolderCursor();
}

// A long walk under a priority lock lets a preview in between two of its steps, pauses
// while the preview holds the archive, and goes on after it; paging still waits for both.
TEST_F(ArchiveLockingTest, LongPriorityWorkLetsWaitingPriorityWorkInBetweenItsSteps) {
  std::atomic<bool> walking{true};
  std::atomic<int> steps{0};
  auto walk = std::async(std::launch::async, [&] {
    PstArchive::PriorityLock lock(archive_);
    while (walking) {
      lock.LetWaitingWorkIn();
      ++steps;
      std::this_thread::sleep_for(1ms);
    }
  });
  while (steps == 0) std::this_thread::sleep_for(1ms);
  std::vector<PstMessageInfo> rows;
  int32_t next = 0;
  std::string error;
  auto page = std::async(std::launch::async,
                         [&] { return archive_.LoadMessagePage(1, 0, 100, next, rows, error, true); });
  auto preview = std::async(std::launch::async, [&] {
    PstArchive::PriorityLock lock(archive_);
    const int stepsHeld = steps;
    std::this_thread::sleep_for(kSettle);
    return steps - stepsHeld;
  });
  const bool previewWentIn = Finished(preview, 10s);
  const int stepsAfter = steps;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (previewWentIn && steps == stepsAfter && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  const bool walkWentOn = steps != stepsAfter;
  EXPECT_FALSE(Finished(page));
  walking = false;
  walk.get();
  ASSERT_TRUE(previewWentIn) << "the preview waited for the whole walk";
  EXPECT_EQ(preview.get(), 0);  // the walk made no step while the preview held the archive
  EXPECT_TRUE(walkWentOn);
  ASSERT_TRUE(Finished(page, 5s));
  EXPECT_TRUE(page.get()) << error;
  archive_.ReleaseFolderCursor();
}

// The export's walk through the library (the fake file is no node database): a preview asked
// for while one message is handed over is let in before the next one.
TEST_F(ArchiveLockingTest, TheLibraryExportWalkLetsAWaitingPreviewInBeforeItsNextMessage) {
  std::atomic<bool> previewShown{false};
  std::future<void> preview;
  std::vector<bool> shownAtMessage;
  std::string error;
  const bool walked = archive_.ForEachFolderMessage(
      1,
      [&](const PstMessageInfo&) {
        shownAtMessage.push_back(previewShown);
        if (shownAtMessage.size() == 1) {
          preview = std::async(std::launch::async, [&] {
            PstArchive::PriorityLock lock(archive_);
            previewShown = true;
          });
          // The preview waits for the archive, behind the walk's lock.
          while (archive_.busyCount.load() < 2) std::this_thread::sleep_for(1ms);
        }
        return PwxMsgAction::Skip;
      },
      [](const PwxAttachment&) {}, error);
  EXPECT_TRUE(walked) << error;
  ASSERT_TRUE(preview.valid());
  preview.get();
  EXPECT_EQ(shownAtMessage, (std::vector<bool>{false, true, true}));
}

TEST_F(ArchiveLockingTest, WindowThreadCallsTakeTheMutexButIgnoreTheCounter) {
  ++archive_.busyCount;
  EXPECT_EQ(archive_.AppendMessagePage(1, {PstMessageInfo{}}, 1), 0);  // returns at once
  --archive_.busyCount;

  std::unique_lock<std::mutex> held(archive_.mutex);
  auto append = std::async(std::launch::async,
                           [&] { return archive_.AppendMessagePage(1, {PstMessageInfo{}}, 2); });
  auto release = std::async(std::launch::async, [&] { archive_.ReleaseFolderCursor(); });
  EXPECT_FALSE(Finished(append));
  EXPECT_FALSE(Finished(release, 0ms));
  held.unlock();
  ASSERT_TRUE(Finished(append, 5s));
  EXPECT_EQ(append.get(), 1);
  EXPECT_EQ(archive_.GetLoadedMessageCount(1), 2);

  held.lock();
  auto close = std::async(std::launch::async, [&] { archive_.Close(); });
  EXPECT_FALSE(Finished(close));
  EXPECT_TRUE(archive_.isOpen);
  held.unlock();
  ASSERT_TRUE(Finished(close, 5s));
  EXPECT_FALSE(archive_.isOpen);
}

TEST_F(ArchiveLockingTest, ThreadsCountingTogetherAgree) {
  std::vector<std::future<int32_t>> counts;
  for (int i = 0; i < 4; ++i) {
    counts.push_back(
        std::async(std::launch::async, [&] { return archive_.GetFolderMessageCount(1); }));
  }
  for (auto& count : counts) EXPECT_EQ(count.get(), 3);
  EXPECT_EQ(archive_.folders[1].messageCount, 3);
}

}  // namespace
