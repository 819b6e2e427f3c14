// The picture batch's thread: each batch starts at "ask" and reports its end.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "shell/window/convert_list_thread.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using picture::FileExistsAnswer;

// a.png is not a picture, and the destination already holds a b.png. The totals must show one
// failed and one skipped file, with the asker asked once per batch. The asker always answers "skip
// all". If that answer carried over, the second batch would not ask, so questions == batchNumber
// shows each batch starts again at asking. Stop ends the thread before the next Start.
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
