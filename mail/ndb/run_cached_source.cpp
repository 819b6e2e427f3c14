// Reads through a small cache of aligned runs.
#include "mail/ndb/run_cached_source.h"

#include <algorithm>
#include <cstring>

namespace ndb {

RunCachedSource::RunCachedSource(std::unique_ptr<ByteSource> inner, size_t runBytes, size_t runCount)
    : inner_(std::move(inner)), size_(inner_->Size()), runBytes_(std::max<size_t>(runBytes, 1)),
      runs_(std::max<size_t>(runCount, 1)) {}

const RunCachedSource::Run* RunCachedSource::RunAt(uint64_t index) const {
  Run* oldest = &runs_.front();
  for (Run& run : runs_) {
    if (run.index == index) {
      run.lastUse = ++uses_;
      return &run;
    }
    if (run.lastUse < oldest->lastUse) oldest = &run;
  }
  const uint64_t start = index * runBytes_;
  oldest->index = UINT64_MAX;
  oldest->bytes.resize(static_cast<size_t>(std::min<uint64_t>(runBytes_, size_ - start)));
  if (!inner_->ReadAt(start, oldest->bytes)) return nullptr;
  oldest->index = index;
  oldest->lastUse = ++uses_;
  return oldest;
}

bool RunCachedSource::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset) return false;
  if (out.empty()) return true;
  if (out.size() > runBytes_ / 2 || holds_.load(std::memory_order_relaxed) == 0) {
    return inner_->ReadAt(offset, out);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (holds_.load(std::memory_order_relaxed) == 0) return inner_->ReadAt(offset, out);
  size_t done = 0;
  while (done < out.size()) {
    const uint64_t at = offset + done;
    const Run* run = RunAt(at / runBytes_);
    if (!run) return inner_->ReadAt(offset, out);
    const size_t within = static_cast<size_t>(at % runBytes_);
    const size_t piece = std::min(out.size() - done, run->bytes.size() - within);
    std::memcpy(out.data() + done, run->bytes.data() + within, piece);
    done += piece;
  }
  return true;
}

void RunCachedSource::Hold() const { holds_.fetch_add(1); }

void RunCachedSource::Release() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (holds_.fetch_sub(1) != 1) return;
  for (Run& run : runs_) {
    run.index = UINT64_MAX;
    run.lastUse = 0;
  }
}

}  // namespace ndb
