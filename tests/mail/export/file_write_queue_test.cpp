#include "mail/export/file_write_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

platform::UniqueFd CreateForWriting(const fs::path& path) {
  return platform::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

TEST(FileWriteQueueTest, OutcomesComeInTheOrderTheFilesWereHandedOver) {
  testsupport::ScratchFolder scratch;
  FileWriteQueue queue;
  std::vector<bool> expected;
  for (int i = 0; i < 300; ++i) {
    const fs::path path = scratch.path() / std::to_string(i);
    if (i % 7 == 3) {
      // Open for reading only: the write fails.
      std::ofstream(path) << "";
      queue.Submit(platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), "lost");
      expected.push_back(false);
    } else {
      queue.Submit(CreateForWriting(path), std::string(1000 + i, static_cast<char>('a' + i % 26)));
      expected.push_back(true);
    }
  }
  EXPECT_EQ(queue.Outstanding(), 300u);
  std::vector<bool> outcomes = queue.TakeFinished(false);
  const std::vector<bool> rest = queue.TakeFinished(true);
  outcomes.insert(outcomes.end(), rest.begin(), rest.end());
  EXPECT_EQ(outcomes, expected);
  EXPECT_EQ(queue.Outstanding(), 0u);
  EXPECT_TRUE(queue.TakeFinished(true).empty());
  for (int i = 0; i < 300; ++i) {
    const std::string bytes = testsupport::ReadFileBytes(scratch.path() / std::to_string(i));
    if (i % 7 == 3) {
      EXPECT_EQ(bytes, "") << i;
    } else {
      EXPECT_EQ(bytes, std::string(1000 + i, static_cast<char>('a' + i % 26))) << i;
    }
  }
}

TEST(FileWriteQueueTest, EndingTheQueueFinishesEveryFile) {
  testsupport::ScratchFolder scratch;
  {
    FileWriteQueue queue;
    for (int i = 0; i < 50; ++i)
      queue.Submit(CreateForWriting(scratch.path() / std::to_string(i)), std::string(5000, 'x'));
  }
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(fs::file_size(scratch.path() / std::to_string(i)), 5000u) << i;
}

TEST(FileWriteQueueTest, PiecedFilesCountOnceInTheirPlace) {
  testsupport::ScratchFolder scratch;
  FileWriteQueue queue;
  // Pieces larger than the queue's bound, between whole files; the third file is abandoned.
  const std::string piece(FileWriteQueue::kMaxQueuedBytes / 2 + 1, 'p');
  queue.Submit(CreateForWriting(scratch.path() / "first"), "one");
  FileWriteQueue::PiecedFile pieced(CreateForWriting(scratch.path() / "pieced"));
  for (int i = 0; i < 4; ++i) queue.SubmitPiece(pieced, piece, false);
  queue.SubmitPiece(pieced, "end", true);
  FileWriteQueue::PiecedFile abandoned(CreateForWriting(scratch.path() / "abandoned"));
  queue.SubmitPiece(abandoned, "start", false);
  queue.AbandonPieces(abandoned);
  queue.Submit(CreateForWriting(scratch.path() / "last"), "two");
  EXPECT_EQ(queue.Outstanding(), 4u);
  EXPECT_EQ(queue.TakeFinished(true), (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(fs::file_size(scratch.path() / "pieced"), 4 * piece.size() + 3);
  EXPECT_EQ(testsupport::ReadFileBytes(scratch.path() / "last"), "two");
}

}  // namespace
