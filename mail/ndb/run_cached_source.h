// A byte source that, while held, reads another in aligned runs and keeps the last few runs,
// so that the many small reads of neighbouring blocks and B-tree pages cost one read of the
// file per run. Unheld it reads straight through. Runs outlive a hold only while the source
// proves its bytes unchanged (see SourceStamp), so a file changed between two holds is read
// as it is then.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "mail/ndb/byte_source.h"

namespace ndb {

class RunCachedSource : public ByteSource {
 public:
  static constexpr size_t kDefaultRunBytes = size_t{32} << 10;
  static constexpr size_t kDefaultRunCount = 16;
  // Threads that may hold runs of their own at once.
  static constexpr size_t kThreadLanes = 8;

  // Reads larger than half a run go straight to `inner`; at most `runCount` runs are kept per
  // set, the least recently used one making room.
  explicit RunCachedSource(std::unique_ptr<ByteSource> inner, size_t runBytes = kDefaultRunBytes,
                           size_t runCount = kDefaultRunCount);

  uint64_t Size() const override { return size_; }
  // A run that cannot be read whole (the file shrank) is not kept; the read then goes
  // straight to the inner source, which fails where the bytes are gone.
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) const override;
  // The source read through, for reads that need no runs.
  const ByteSource& Inner() const { return *inner_; }

  // Holds nest; runs are kept while any thread holds. A thread that holds reads through runs
  // of its own (while one of kThreadLanes is free), taking no lock, so threads that read side
  // by side do not wait on each other; other reads share one set of runs under a lock. The
  // shared runs are dropped with the last hold of all. A thread's own runs stay after its
  // last hold, for the next thread that holds, which drops them unless the source's stamps
  // prove its bytes unchanged since they were read.
  void Hold() const;
  void Release() const;

 private:
  class RunSet {
   public:
    explicit RunSet(size_t runCount) : runs_(runCount) {}
    // Copies [offset, offset + out.size()) out of its runs, reading the missing ones; false
    // when a run or window cannot be read whole. While the whole runs it gives up have served
    // little of what they held, reads lie scattered: then a miss reads only the aligned
    // windows, each a kWindowsPerRun-th of a run, that what it asks for touches (the blocks of
    // one item often lie side by side), or the rest of the run when it starts where a window
    // it holds ends (pages read in order), but a miss now and then still reads its whole run, so
    // reads that come close again are noticed: every kProbeEvery-th, and half as often each
    // time such a run served little, down to every kProbeEveryMost-th.
    bool Read(const ByteSource& inner, uint64_t size, size_t runBytes, uint64_t offset,
              std::span<uint8_t> out);
    // Forgets the runs, keeping their buffers and what was learnt of the reads' spacing.
    void Drop();
    // Starts a new hold: the runs kept stay only when the stamp taken when the last hold
    // started proves the source unchanged until now.
    void Renew(const ByteSource& inner);

   private:
    static constexpr uint64_t kProbeEvery = 8;
    static constexpr uint64_t kProbeEveryMost = 64;
    static constexpr size_t kWindowsPerRun = 16;
    struct Run {
      uint64_t index = UINT64_MAX;  // offset / runBytes; UINT64_MAX while empty
      uint64_t lastUse = 0;
      size_t from = 0;  // the bytes held: [from, to) of the run
      size_t to = 0;
      bool whole = false;  // read whole, not as a window
      size_t served = 0;  // bytes copied out since it was read
      std::unique_ptr<uint8_t[]> bytes;  // runBytes, allocated on first use
    };
    // Counts a whole run given up: one that served less than an eighth of its bytes counts
    // towards scattered reads and halves how often runs are probed, any other against.
    void CountGivenUp(const Run& run);
    bool Scattered() const { return scattered_ >= 2; }

    std::vector<Run> runs_;
    uint64_t uses_ = 0;
    int scattered_ = 0;  // within [-4, 4]
    uint64_t misses_ = 0;
    uint64_t probeEvery_ = kProbeEvery;
    std::optional<SourceStamp> stamp_;  // taken when the current or last hold started
  };
  // A holding thread's runs, on cache lines of their own.
  struct alignas(64) Lane {
    explicit Lane(size_t runCount) : runs(runCount) {}
    int holds = 0;
    RunSet runs;
  };
  // The lane the calling thread owns, else kThreadLanes.
  size_t LaneOfThisThread() const;

  std::unique_ptr<ByteSource> inner_;
  uint64_t size_;
  size_t runBytes_;
  mutable std::atomic<int> holds_{0};
  mutable std::mutex sharedMutex_;
  mutable RunSet shared_;
  // Lane i's owner, set and cleared by the owning thread only; apart from the lanes, so that
  // looking for one's lane reads lines no other thread writes while it reads.
  mutable std::array<std::atomic<std::thread::id>, kThreadLanes> laneOwners_{};
  mutable std::vector<std::unique_ptr<Lane>> lanes_;  // kThreadLanes, made once
};

}  // namespace ndb
