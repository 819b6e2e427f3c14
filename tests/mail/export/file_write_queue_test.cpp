/*
 * Checks FileWriteQueue, which writes platform::AsideFile files while the caller goes on and
 * reports one outcome per file in the order the files were handed over. Submit queues a whole
 * file, SubmitPiece feeds a PiecedFile until its last piece, and AbandonPieces drops one.
 * TakeFinished returns the outcomes ready so far, or waits for all of them when passed true, and
 * Outstanding counts files whose outcome has not been taken. Written strings come back through
 * TakeBuffer.
 */
#include "mail/export/file_write_queue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// With kKeepExisting an existing file of the name survives, which is how some commits are made to
// fail; creation itself is expected to succeed.
platform::AsideFile CreateForWriting(const fs::path& path) {
  std::error_code error;
  platform::AsideFile file = platform::AsideFile::Create(path, platform::Placement::kKeepExisting, error);
  EXPECT_FALSE(error) << error.message();
  return file;
}

// Maps each outcome to true when it carries no error.
std::vector<bool> Succeeded(const std::vector<std::error_code>& outcomes) {
  std::vector<bool> succeeded;
  for (const std::error_code& error : outcomes) succeeded.push_back(!error);
  return succeeded;
}

TEST(FileWriteQueueTest, OutcomesComeInTheOrderTheFilesWereHandedOver) {
  testsupport::ScratchFolder scratch;
  FileWriteQueue queue;
  std::vector<bool> expected;
  for (int i = 0; i < 300; ++i) {
    const fs::path path = scratch.path() / std::to_string(i);
    // Every seventh file, starting at 3, has its name taken beforehand, so 43 of the 300 fail.
    if (i % 7 == 3) {
      // The name is taken: the old file stays and the commit fails.
      std::ofstream(path) << "old";
      queue.Submit(CreateForWriting(path), "lost");
      expected.push_back(false);
    } else {
      queue.Submit(CreateForWriting(path), std::string(1000 + i, static_cast<char>('a' + i % 26)));
      expected.push_back(true);
    }
  }
  EXPECT_EQ(queue.Outstanding(), 300u);
  // The first call takes whatever has finished without waiting and the second waits for the rest;
  // joined, they must match the order of submission.
  std::vector<bool> outcomes = Succeeded(queue.TakeFinished(false));
  const std::vector<bool> rest = Succeeded(queue.TakeFinished(true));
  outcomes.insert(outcomes.end(), rest.begin(), rest.end());
  EXPECT_EQ(outcomes, expected);
  EXPECT_EQ(queue.Outstanding(), 0u);
  EXPECT_TRUE(queue.TakeFinished(true).empty());
  for (int i = 0; i < 300; ++i) {
    const std::string bytes = testsupport::ReadFileBytes(scratch.path() / std::to_string(i));
    if (i % 7 == 3) {
      EXPECT_EQ(bytes, "old") << i;
    } else {
      EXPECT_EQ(bytes, std::string(1000 + i, static_cast<char>('a' + i % 26))) << i;
    }
  }
  // Exactly 300 entries remain, so failed commits leave nothing extra beside the kept files.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 300);
}

TEST(FileWriteQueueTest, EndingTheQueueFinishesEveryFile) {
  testsupport::ScratchFolder scratch;
  {
    // Leaving this scope destroys the queue, and all 50 files still come out whole.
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
  // Each piece is kMaxQueuedBytes / 2 + 1 bytes, so any two pieces already exceed the bound; the
  // pieced file gets four of them plus "end".
  queue.Submit(CreateForWriting(scratch.path() / "first"), "one");
  FileWriteQueue::PiecedFile pieced(CreateForWriting(scratch.path() / "pieced"));
  for (int i = 0; i < 4; ++i) queue.SubmitPiece(pieced, piece, false);
  queue.SubmitPiece(pieced, "end", true);
  FileWriteQueue::PiecedFile abandoned(CreateForWriting(scratch.path() / "abandoned"));
  queue.SubmitPiece(abandoned, "start", false);
  queue.AbandonPieces(abandoned);
  queue.Submit(CreateForWriting(scratch.path() / "last"), "two");
  // A pieced file counts once however many pieces it had, so four files are outstanding: first,
  // pieced, abandoned and last.
  EXPECT_EQ(queue.Outstanding(), 4u);
  // The abandoned file reports failure in its own place, and no file of its name is left.
  EXPECT_EQ(Succeeded(queue.TakeFinished(true)), (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(fs::file_size(scratch.path() / "pieced"), 4 * piece.size() + 3);
  EXPECT_FALSE(fs::exists(scratch.path() / "abandoned"));
  EXPECT_EQ(testsupport::ReadFileBytes(scratch.path() / "last"), "two");
}

// A caller that holds something others wait for gives it up while the queue is full: the
// wait for room runs through its function, without the queue's own lock, and only when the
// queue has no room. Whether it is full depends on the writer's pace; the files come out
// whole and in order either way.
TEST(FileWriteQueueTest, AWaitForRoomRunsThroughTheCallersFunction) {
  testsupport::ScratchFolder scratch;
  FileWriteQueue queue;
  int waitsAside = 0;
  // Counts how often the queue needed room, then waits through the given function.
  const FileWriteQueue::WaitRunner waitAside = [&](const std::function<void()>& wait) {
    ++waitsAside;
    queue.GiveBack(queue.TakeBuffer(1 << 20));  // the queue's lock is free meanwhile
    wait();
  };
  const std::string piece(1 << 20, 'p');
  queue.Submit(CreateForWriting(scratch.path() / "0"), piece, waitAside);
  EXPECT_EQ(waitsAside, 0) << "an empty queue has room";
  for (int i = 1; i < 24; ++i) queue.Submit(CreateForWriting(scratch.path() / std::to_string(i)), piece, waitAside);
  FileWriteQueue::PiecedFile pieced(CreateForWriting(scratch.path() / "pieced"));
  for (int i = 0; i < 8; ++i) queue.SubmitPiece(pieced, piece, i == 7, waitAside);
  // The 24 whole files and the pieced one give 25 outcomes, all of them successes.
  EXPECT_EQ(Succeeded(queue.TakeFinished(true)), std::vector<bool>(25, true));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(fs::file_size(scratch.path() / std::to_string(i)), piece.size()) << i;
  EXPECT_EQ(fs::file_size(scratch.path() / "pieced"), 8 * piece.size());
}

TEST(FileWriteQueueTest, WrittenStringsAreHandedOutAgainForFilesOfAboutTheirSize) {
  testsupport::ScratchFolder scratch;
  FileWriteQueue queue;
  // A 300 KiB string is taken, filled and submitted; once it has been written, its memory goes
  // back to the queue.
  std::string bytes = queue.TakeBuffer(300 << 10);
  bytes.assign(300 << 10, 'a');
  const char* const memory = bytes.data();
  queue.Submit(CreateForWriting(scratch.path() / "written"), std::move(bytes));
  EXPECT_EQ(Succeeded(queue.TakeFinished(true)), std::vector<bool>{true});
  EXPECT_EQ(testsupport::ReadFileBytes(scratch.path() / "written"), std::string(300 << 10, 'a'));

  // Too large for a file of 100 KiB, and too small for one of 1 MiB.
  const std::string small = queue.TakeBuffer(100 << 10);
  // small and large stay alive, so their memory cannot return to the queue before the next
  // request.
  const std::string large = queue.TakeBuffer(1 << 20);
  EXPECT_NE(small.data(), memory);
  EXPECT_NE(large.data(), memory);
  EXPECT_GE(small.capacity(), std::size_t{100} << 10);
  EXPECT_GE(large.capacity(), std::size_t{1} << 20);
  const std::string again = queue.TakeBuffer(400 << 10);
  // A 400 KiB request gets the written string's memory back, emptied.
  EXPECT_EQ(again.data(), memory);
  EXPECT_TRUE(again.empty());
}

}  // namespace
