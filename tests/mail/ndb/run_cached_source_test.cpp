// Reads through the run cache: the same bytes as the source whatever runs are kept, scattered
// reads that take only the windows they touch, a file that shrank while open fails where its bytes are
// gone, runs kept from one hold to the next only while the source's stamps prove it unchanged,
// and a file changed between holds is read as it is then. A path that is no regular file is
// refused when the file source opens, and its stamps tell a changed file.
#include "mail/ndb/run_cached_source.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "tests/mail/ndb/file_bytes.h"
#include "tests/mail/ndb/pattern_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

using ndb::Bytes;

using ndbtest::WriteBytesTo;

// Reads `length` bytes at `offset`; nullopt when the source refuses.
std::optional<Bytes> ReadThrough(const ndb::ByteSource& source, uint64_t offset, size_t length) {
  Bytes out(length);
  if (!source.ReadAt(offset, out)) return std::nullopt;
  return out;
}

Bytes SliceOf(const Bytes& bytes, size_t offset, size_t length) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

TEST(RunCachedSource, HandsBackTheSourceBytesAcrossRunsAndEvictions) {
  const Bytes file = ndbtest::PatternBytes(1000, 3);
  // Runs of 64 bytes, two kept: most reads below evict a run.
  ndb::RunCachedSource source(ndb::MemorySource(file), 64, 2);
  source.Hold();
  struct Case {
    const char* name;
    uint64_t offset;
    size_t length;
  };
  const Case cases[] = {
      {"inside one run", 5, 20},        {"across two runs", 60, 10},
      {"whole run", 128, 32},           {"far run", 900, 30},
      {"back to the first run", 0, 32}, {"last bytes", 990, 10},
      {"larger than half a run", 300, 200}, {"empty at the end", 1000, 0},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(ReadThrough(source, c.offset, c.length), SliceOf(file, c.offset, c.length));
    }
  }
  EXPECT_EQ(ReadThrough(source, 995, 10), std::nullopt);
  EXPECT_EQ(ReadThrough(source, 1001, 0), std::nullopt);
  EXPECT_EQ(source.Size(), 1000u);
}

// Counts the reads that reach a source in memory and the bytes they take.
class CountingSource : public ndb::ByteSource {
 public:
  explicit CountingSource(const Bytes& bytes) : inner_(ndb::MemorySource(bytes)) {}
  uint64_t Size() const override { return inner_->Size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    ++reads;
    bytes += out.size();
    return inner_->ReadAt(offset, out);
  }
  std::optional<ndb::SourceStamp> Stamp() const override { return stamp; }
  mutable size_t reads = 0;
  mutable size_t bytes = 0;
  std::optional<ndb::SourceStamp> stamp;  // what Stamp gives

 private:
  std::unique_ptr<ndb::ByteSource> inner_;
};

// A held run cache over a patterned file of `runs` runs whose reads are counted.
class CountedRunCache {
 public:
  CountedRunCache(size_t runBytes, size_t runs, size_t runsKept, uint8_t seed)
      : file_(ndbtest::PatternBytes(runs * runBytes, seed)),
        source_(CountingOver(file_, counting_), runBytes, runsKept) {
    source_.Hold();
  }
  ~CountedRunCache() { source_.Release(); }

  // Whether reading through the cache gives the file's bytes.
  bool ReadsAsFile(size_t offset, size_t length) const {
    return ReadThrough(source_, offset, length) == SliceOf(file_, offset, length);
  }
  const CountingSource& inner() const { return *counting_; }

 private:
  static std::unique_ptr<ndb::ByteSource> CountingOver(const Bytes& file,
                                                       const CountingSource*& counting) {
    auto source = std::make_unique<CountingSource>(file);
    counting = source.get();
    return source;
  }

  Bytes file_;
  const CountingSource* counting_ = nullptr;  // owned by source_
  ndb::RunCachedSource source_;
};

// Small reads far apart take little of each run: the cache then reads only what is asked,
// and once the reads come close again it goes back to reading whole runs. Either way the
// bytes are the source's.
TEST(RunCachedSource, ScatteredReadsReadWhatTheyAskAndCloseReadsWholeRuns) {
  constexpr size_t kRun = 4096;
  constexpr size_t kRuns = 200;
  const CountedRunCache cache(kRun, kRuns, 4, 5);
  const CountingSource& inner = cache.inner();
  size_t mismatches = 0;
  for (size_t run = 0; run < 100; ++run) {
    if (!cache.ReadsAsFile(run * kRun + 100, 40)) ++mismatches;
  }
  EXPECT_LT(inner.bytes, 30 * kRun);  // far from the 100 runs reading whole runs would take
  for (size_t run = 100; run < kRuns; ++run) {
    const size_t readsBefore = inner.reads;
    for (size_t at = 0; at < kRun; at += 512) {
      if (!cache.ReadsAsFile(run * kRun + at, 512)) ++mismatches;
    }
    if (run >= kRuns - 20) {
      EXPECT_EQ(inner.reads - readsBefore, 1u) << run;  // its run, once
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// Among scattered reads, the small blocks of one item that lie side by side (a message's
// properties, its subnode list and its attachment table) are read from the file once, and
// pages read in order (a B-tree's leaves) take a window, then the rest of their run.
TEST(RunCachedSource, ScatteredNeighboursShareOneReadOfTheirWindow) {
  constexpr size_t kRun = size_t{32} << 10;
  constexpr size_t kItems = 120;
  const CountedRunCache cache(kRun, kItems, 16, 11);
  const CountingSource& inner = cache.inner();
  struct Piece {
    size_t at;
    size_t length;
  };
  const Piece neighbours[] = {{1000, 600}, {1700, 120}, {850, 150}};
  size_t mismatches = 0;
  size_t readsBefore = 0;
  for (size_t item = 0; item < kItems; ++item) {
    if (item == 20) readsBefore = inner.reads;  // scattered reads are recognised by then
    for (const Piece& piece : neighbours) {
      const size_t offset = item * kRun + piece.at;
      if (!cache.ReadsAsFile(offset, piece.length)) ++mismatches;
    }
  }
  EXPECT_LE(inner.reads - readsBefore, kItems - 20);  // one read an item, not three
  EXPECT_LT(inner.bytes, 40 * kRun);  // far from the whole runs
  for (size_t item : {30, 31}) {
    const size_t pagesBefore = inner.reads;
    for (size_t at = item * kRun + 4096; at < (item + 1) * kRun; at += 512) {
      if (!cache.ReadsAsFile(at, 512)) ++mismatches;
    }
    EXPECT_LE(inner.reads - pagesBefore, 2u) << item;
  }
  EXPECT_EQ(mismatches, 0u);
}

// A thread's runs stay from one hold to the next only when the stamp taken as the first hold
// started is settled and the next one tells of the same file state.
TEST(RunCachedSource, RunsOutliveAHoldOnlyWhileTheStampsProveTheSourceUnchanged) {
  constexpr size_t kRun = 4096;
  const Bytes file = ndbtest::PatternBytes(8 * kRun, 13);
  const ndb::SourceStamp settled{1, 2, file.size(), 100, 200, true};
  ndb::SourceStamp unsettled = settled;
  unsettled.settled = false;
  ndb::SourceStamp changed = settled;
  changed.changedNs += 1;
  struct Case {
    const char* name;
    std::optional<ndb::SourceStamp> first;
    std::optional<ndb::SourceStamp> second;
    size_t readsInSecondHold;
  };
  const Case cases[] = {
      {"settled and unchanged", settled, settled, 0},
      {"changed since", settled, changed, 1},
      {"not settled when first taken", unsettled, unsettled, 1},
      {"no stamps", std::nullopt, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto counting = std::make_unique<CountingSource>(file);
    CountingSource& inner = *counting;
    ndb::RunCachedSource source(std::move(counting), kRun, 4);
    inner.stamp = c.first;
    source.Hold();
    EXPECT_EQ(ReadThrough(source, 3 * kRun + 10, 100), SliceOf(file, 3 * kRun + 10, 100));
    source.Release();
    inner.stamp = c.second;
    source.Hold();
    const size_t readsBefore = inner.reads;
    EXPECT_EQ(ReadThrough(source, 3 * kRun + 500, 100), SliceOf(file, 3 * kRun + 500, 100));
    EXPECT_EQ(inner.reads - readsBefore, c.readsInSecondHold);
    source.Release();
  }
}

// A file just written is not settled; its stamp changes with its size.
TEST(FileSource, StampsTellTheFileState) {
  testsupport::ScratchFolder folder;
  const std::filesystem::path path = folder.path() / "mailbox.pst";
  WriteBytesTo(path, ndbtest::PatternBytes(4096, 1));
  std::string error;
  const std::unique_ptr<ndb::ByteSource> source = ndb::OpenFileSource(path, error);
  ASSERT_TRUE(source) << error;
  std::optional<ndb::SourceStamp> first = source->Stamp();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->settled);
  EXPECT_EQ(first->size, 4096u);
  first->settled = true;  // as if taken long after the write
  EXPECT_TRUE(first->ProvesUnchangedUntil(*source->Stamp()));
  std::filesystem::resize_file(path, 2048);
  EXPECT_FALSE(first->ProvesUnchangedUntil(*source->Stamp()));
}

// A folder or a pipe is refused at once; opening a pipe would wait for a writer.
TEST(FileSource, PathsThatAreNoFileAreRefusedWithoutWaiting) {
  testsupport::ScratchFolder folder;
  const std::filesystem::path pipe = folder.path() / "pipe.pst";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::filesystem::path& path : {pipe, folder.path()}) {
    std::string error;
    EXPECT_EQ(ndb::OpenFileSource(path, error), nullptr);
    EXPECT_EQ(error, "not a regular file");
  }
}

// Runs of 4 KiB, four kept, over a file of 40 runs.
class RunCachedFile : public ::testing::Test {
 protected:
  static constexpr size_t kRun = 4096;

  void SetUp() override {
    path_ = folder_.path() / "mailbox.pst";
    WriteBytesTo(path_, file_);
    std::string error;
    std::unique_ptr<ndb::ByteSource> inner = ndb::OpenFileSource(path_, error);
    ASSERT_TRUE(inner) << error;
    source_ = std::make_unique<ndb::RunCachedSource>(std::move(inner), kRun, 4);
  }

  testsupport::ScratchFolder folder_;
  std::filesystem::path path_;
  const Bytes file_ = ndbtest::PatternBytes(40 * kRun, 9);
  std::unique_ptr<ndb::RunCachedSource> source_;
};

TEST_F(RunCachedFile, AShrunkFileFailsWhereItsBytesAreGoneOnceTheirRunIsEvicted) {
  source_->Hold();
  ASSERT_EQ(ReadThrough(*source_, 30 * kRun + 7, 100), SliceOf(file_, 30 * kRun + 7, 100));
  // Cut inside run 10: run 10 can no longer be read whole, the runs beyond it not at all.
  std::filesystem::resize_file(path_, 10 * kRun + 500);
  EXPECT_EQ(ReadThrough(*source_, 20 * kRun, 100), std::nullopt);
  EXPECT_EQ(ReadThrough(*source_, 10 * kRun + 450, 100), std::nullopt);  // across the new end
  EXPECT_EQ(ReadThrough(*source_, 10 * kRun + 100, 100), SliceOf(file_, 10 * kRun + 100, 100));
  // More runs read than are kept: run 30 is evicted and cannot be read again.
  for (size_t run = 0; run < 5; ++run) {
    EXPECT_EQ(ReadThrough(*source_, run * kRun + 9, 50), SliceOf(file_, run * kRun + 9, 50));
  }
  EXPECT_EQ(ReadThrough(*source_, 30 * kRun + 7, 100), std::nullopt);
  source_->Release();
}

// The file is rewritten a moment after it was written: its first stamp is not settled.
TEST_F(RunCachedFile, AFileChangedBetweenHoldsIsReadAsItIsThen) {
  source_->Hold();
  source_->Hold();
  ASSERT_EQ(ReadThrough(*source_, 3 * kRun, 64), SliceOf(file_, 3 * kRun, 64));
  const Bytes replaced = ndbtest::PatternBytes(file_.size(), 200);
  WriteBytesTo(path_, replaced);
  source_->Release();
  EXPECT_EQ(ReadThrough(*source_, 3 * kRun, 64), SliceOf(file_, 3 * kRun, 64));  // still held
  source_->Release();
  EXPECT_EQ(ReadThrough(*source_, 3 * kRun, 64), SliceOf(replaced, 3 * kRun, 64));
  source_->Hold();
  EXPECT_EQ(ReadThrough(*source_, 3 * kRun, 64), SliceOf(replaced, 3 * kRun, 64));
  source_->Release();
}

// More threads than there are lanes read the file side by side, each holding: those with runs
// of their own and those that share the common runs all get the file's bytes, and a thread's
// release leaves the others' holds standing.
TEST_F(RunCachedFile, ThreadsReadingSideBySideGetTheFileBytes) {
  constexpr size_t kThreads = ndb::RunCachedSource::kThreadLanes + 4;
  std::vector<size_t> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        source_->Hold();
        for (size_t step = 0; step < 400; ++step) {
          const size_t offset = (t * 7919 + step * 1237 + static_cast<size_t>(round) * 31) % (file_.size() - 300);
          const size_t length = 1 + (step * 13 + t) % 300;
          if (ReadThrough(*source_, offset, length) != SliceOf(file_, offset, length)) ++mismatches[t];
        }
        source_->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0u) << t;
}

}  // namespace
