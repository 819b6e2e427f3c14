// Reads through small caches of aligned runs: one per holding thread, and one shared.
#include "mail/ndb/run_cached_source.h"

#include <algorithm>
#include <cstring>

namespace ndb {

// runBytes and runCount are raised to at least 1. Every lane gets its own run set of runCount
// runs, and the shared set has as many.
RunCachedSource::RunCachedSource(std::unique_ptr<ByteSource> inner, size_t runBytes, size_t runCount)
    : inner_(std::move(inner)), size_(inner_->Size()), runBytes_(std::max<size_t>(runBytes, 1)),
      shared_(std::max<size_t>(runCount, 1)) {
  lanes_.reserve(kThreadLanes);
  for (size_t i = 0; i < kThreadLanes; ++i) lanes_.push_back(std::make_unique<Lane>(std::max<size_t>(runCount, 1)));
}

// Runs are aligned runBytes-sized pieces of the source, numbered offset / runBytes. The loop
// serves `out` piece by piece and crosses run boundaries as needed. With runBytes 4096, offset
// 5000 falls in run 1 at 904.
bool RunCachedSource::RunSet::Read(const ByteSource& inner, uint64_t size, size_t runBytes,
                                   uint64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const uint64_t at = offset + done;
    const uint64_t index = at / runBytes;
    const size_t within = static_cast<size_t>(at % runBytes);
    // The scan returns the run holding the byte if there is one, else the least recently used run,
    // which is then reused.
    Run* run = &runs_.front();
    bool goesOn = false;  // a window held ends where this read starts
    for (Run& candidate : runs_) {
      if (candidate.index == index && within >= candidate.from && within < candidate.to) {
        run = &candidate;
        break;
      }
      if (candidate.index == index && candidate.to == within) goesOn = true;
      if (candidate.lastUse < run->lastUse) run = &candidate;
    }
    if (run->index != index || within < run->from || within >= run->to) {
      const uint64_t start = index * runBytes;
      // The last run of the source can be shorter than runBytes: size - start.
      const auto runSize = static_cast<size_t>(std::min<uint64_t>(runBytes, size - start));
      size_t from = 0;
      size_t to = runSize;
      // In scattered mode most misses read only the aligned windows covering the request, from
      // rounded down and to rounded up. Every probeEvery_-th miss reads the whole run instead.
      if (Scattered() && ++misses_ % probeEvery_ != 0) {
        const size_t window = std::max<size_t>(runBytes / kWindowsPerRun, 1);
        const size_t end = within + std::min<size_t>(out.size() - done, runSize - within);
        from = within / window * window;
        // A read that goes on where a window ended reads on to the end of the run.
        to = goesOn ? runSize : std::min(runSize, (end + window - 1) / window * window);
      }
      // A whole run that is being replaced reports how much of it was served, which tunes the
      // mode.
      if (run->index != UINT64_MAX && run->whole) CountGivenUp(*run);
      // The index is cleared before the read, so a failed read leaves no run claiming bytes it
      // does not hold.
      run->index = UINT64_MAX;
      run->served = 0;
      // The buffer is allocated once per run and kept across reuse.
      if (!run->bytes) run->bytes = std::make_unique_for_overwrite<uint8_t[]>(runBytes);
      // On false, ReadAt retries the read straight from the inner source.
      if (!inner.ReadAt(start + from, std::span(run->bytes.get() + from, to - from))) return false;
      run->index = index;
      run->from = from;
      run->to = to;
      run->whole = from == 0 && to == runSize;
    }
    run->lastUse = ++uses_;
    // The piece stops at the end of the window held, so the next pass misses and reads on from
    // there.
    const size_t piece = std::min(out.size() - done, run->to - within);
    std::memcpy(out.data() + done, run->bytes.get() + within, piece);
    run->served += piece;
    done += piece;
  }
  return true;
}

void RunCachedSource::RunSet::CountGivenUp(const Run& run) {
  // A run counts as scattered use when fewer than an eighth of its bytes were served: 400 of 4096
  // gives 3200 < 4096. scattered_ stays within [-4, 4], and probeEvery_ doubles up to
  // kProbeEveryMost or resets.
  if (run.served * 8 < run.to) {
    scattered_ = std::min(scattered_ + 1, 4);
    probeEvery_ = std::min(probeEvery_ * 2, kProbeEveryMost);
  } else {
    scattered_ = std::max(scattered_ - 1, -4);
    probeEvery_ = kProbeEvery;
  }
}

void RunCachedSource::RunSet::Drop() {
  // The buffers stay for the next hold.
  for (Run& run : runs_) {
    run.index = UINT64_MAX;
    run.lastUse = 0;
  }
  uses_ = 0;
}

void RunCachedSource::RunSet::Renew(const ByteSource& inner) {
  std::optional<SourceStamp> now = inner.Stamp();
  // Cached runs are kept only when both stamps exist and show the source unchanged since the last
  // hold.
  if (!now || !stamp_ || !stamp_->ProvesUnchangedUntil(*now)) Drop();
  stamp_ = now;
}

size_t RunCachedSource::LaneOfThisThread() const {
  const std::thread::id self = std::this_thread::get_id();
  size_t lane = 0;
  while (lane < kThreadLanes && laneOwners_[lane].load(std::memory_order_relaxed) != self) ++lane;
  return lane;
}

bool RunCachedSource::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  // A read past the end is refused; an empty read at offset == size succeeds.
  if (offset > size_ || out.size() > size_ - offset) return false;
  if (out.empty()) return true;
  // Reads over half a run, and any read while nothing is held, go straight to the inner source.
  if (out.size() > runBytes_ / 2 || holds_.load(std::memory_order_relaxed) == 0) {
    return inner_->ReadAt(offset, out);
  }
  if (const size_t lane = LaneOfThisThread(); lane < kThreadLanes) {
    // A lane's runs are used only by the thread that owns it, so no lock is taken.
    return lanes_[lane]->runs.Read(*inner_, size_, runBytes_, offset, out) || inner_->ReadAt(offset, out);
  }
  std::lock_guard<std::mutex> lock(sharedMutex_);
  // Checked again under the lock, because a last Release may have dropped the shared runs since
  // the first check.
  if (holds_.load(std::memory_order_relaxed) == 0) return inner_->ReadAt(offset, out);
  return shared_.Read(*inner_, size_, runBytes_, offset, out) || inner_->ReadAt(offset, out);
}

// A thread that already owns a lane only counts one more hold. Otherwise it claims a free lane by
// swapping in its id and renews that lane's runs against the source's stamp.
void RunCachedSource::Hold() const {
  holds_.fetch_add(1);
  if (const size_t lane = LaneOfThisThread(); lane < kThreadLanes) {
    ++lanes_[lane]->holds;
    return;
  }
  const std::thread::id self = std::this_thread::get_id();
  for (size_t lane = 0; lane < kThreadLanes; ++lane) {
    std::thread::id unowned;
    if (laneOwners_[lane].compare_exchange_strong(unowned, self)) {
      lanes_[lane]->holds = 1;
      lanes_[lane]->runs.Renew(*inner_);
      return;
    }
  }
  // Every lane is taken: this thread's reads share the common runs.
}

void RunCachedSource::Release() const {
  // Hold and Release must pair on one thread for the lane's count to reach zero and free the lane.
  // The last release overall drops the shared runs.
  if (const size_t lane = LaneOfThisThread(); lane < kThreadLanes && --lanes_[lane]->holds == 0) {
    laneOwners_[lane].store(std::thread::id{});
  }
  std::lock_guard<std::mutex> lock(sharedMutex_);
  if (holds_.fetch_sub(1) == 1) shared_.Drop();
}

}  // namespace ndb
