// A byte source that, while held, reads another in aligned runs and keeps the last few runs,
// so that the many small reads of neighbouring blocks and B-tree pages cost one read of the
// file per run. Unheld it reads straight through, so a file changed between two holds is read
// as it is then.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "mail/ndb/byte_source.h"

namespace ndb {

class RunCachedSource : public ByteSource {
 public:
  static constexpr size_t kDefaultRunBytes = size_t{64} << 10;
  static constexpr size_t kDefaultRunCount = 16;

  // Reads larger than half a run go straight to `inner`; at most `runCount` runs are kept,
  // the least recently used one making room.
  explicit RunCachedSource(std::unique_ptr<ByteSource> inner, size_t runBytes = kDefaultRunBytes,
                           size_t runCount = kDefaultRunCount);

  uint64_t Size() const override { return size_; }
  // A run that cannot be read whole (the file shrank) is not kept; the read then goes
  // straight to the inner source, which fails where the bytes are gone.
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) const override;

  // Holds nest; the runs are dropped when the last hold is released.
  void Hold() const;
  void Release() const;

 private:
  struct Run {
    uint64_t index = UINT64_MAX;  // offset / runBytes; UINT64_MAX while empty
    uint64_t lastUse = 0;
    std::vector<uint8_t> bytes;
  };
  // The run `index` read into the cache; null when it cannot be read.
  const Run* RunAt(uint64_t index) const;

  std::unique_ptr<ByteSource> inner_;
  uint64_t size_;
  size_t runBytes_;
  mutable std::atomic<int> holds_{0};
  mutable std::mutex mutex_;
  mutable std::vector<Run> runs_;
  mutable uint64_t uses_ = 0;
};

}  // namespace ndb
