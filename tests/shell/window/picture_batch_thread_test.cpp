// The picture batch's thread and its file-exists question: asked on a stand-in for the
// window's thread while the worker waits, and given up when the batch stops.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "shell/window/convert_list_thread.h"
#include "shell/window/file_exists_prompt.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using picture::FileExistsAnswer;

// A stand-in for the window's event loop: posted calls run on its own thread, in order,
// while it is not paused.
class WindowThread {
 public:
  WindowThread() : thread_([this] { Loop(); }) {}
  ~WindowThread() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Post(std::function<void()> call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    }
    wake_.notify_all();
  }
  void Pause(bool paused) {
    {
      std::lock_guard lock(mutex_);
      paused_ = paused;
    }
    wake_.notify_all();
  }
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return done_ || (!paused_ && !calls_.empty()); });
      if (done_) return;
      std::function<void()> call = std::move(calls_.front());
      calls_.pop_front();
      lock.unlock();
      call();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
  bool paused_ = false;
  bool done_ = false;
  std::thread thread_;
};

TEST(FileExistsPrompt, TheQuestionRunsOnTheWindowsThreadAndTheWorkerWaits) {
  WindowThread window;
  std::atomic<bool> stop{false};
  std::thread::id askedOn;
  const picture::FileExistsAsker ask = AskOnWindowThread(
      [&](std::function<void()> call) { window.Post(std::move(call)); },
      [&](const fs::path& existing) {
        askedOn = std::this_thread::get_id();
        return existing == "/out/a.png" ? FileExistsAnswer::kRenameAll : FileExistsAnswer::kSkip;
      },
      stop);
  EXPECT_EQ(ask("/out/a.png"), FileExistsAnswer::kRenameAll);
  EXPECT_EQ(askedOn, window.Id());

  // A window that does not answer (closing) lets the worker go with "skip" once stopped.
  window.Pause(true);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  EXPECT_EQ(ask("/out/a.png"), FileExistsAnswer::kSkip);
  stopper.join();
  EXPECT_EQ(ask("/out/a.png"), FileExistsAnswer::kSkip) << "a stopped batch asks nothing more";
  window.Pause(false);
}

TEST(ConvertListThread, EachBatchStartsAtAskAndReportsItsEnd) {
  testsupport::ScratchFolder scratch;
  fs::create_directories(scratch.path() / "out");
  std::ofstream(scratch.path() / "a.png") << "not a picture";
  std::ofstream(scratch.path() / "out" / "b.png") << "taken";
  std::ofstream(scratch.path() / "b.png") << "not a picture either";
  picture::PictureBatch batch;
  batch.names.destination = scratch.path() / "out";
  batch.names.formatText = L"PDF (*.pdf)";

  std::atomic<int> questions{0};
  const ConvertListThread::AskerFactory asker = [&](const std::atomic<bool>&) {
    return [&](const fs::path&) {
      ++questions;
      return FileExistsAnswer::kSkipAll;
    };
  };
  ConvertListThread thread;
  for (int batchNumber = 1; batchNumber <= 2; ++batchNumber) {
    std::promise<picture::ConvertListTotals> ended;
    ASSERT_TRUE(thread.Start({scratch.path() / "a.png", scratch.path() / "b.png"}, batch, asker, 2,
                             [&](const picture::ConvertListTotals& totals) { ended.set_value(totals); }));
    const picture::ConvertListTotals totals = ended.get_future().get();
    EXPECT_EQ(totals.failed, 1);
    EXPECT_EQ(totals.skipped, 1);
    EXPECT_EQ(questions, batchNumber) << "a new batch asks again";
    thread.Stop();
  }
}

}  // namespace
