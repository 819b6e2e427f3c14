// Fixed-size records sorted by their first eight bytes (a little-endian key) in bounded memory:
// sorted runs go to a work file and are merged as they are read back.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <queue>
#include <vector>

#include "tools/pst_writer/work_file.h"

namespace pstwriter {

template <size_t kRecordSize>
class SpilledSort {
 public:
  using Record = std::array<uint8_t, kRecordSize>;

  SpilledSort(WorkFile& file, size_t runRecords) : file_(file), runRecords_(runRecords) {
    buffer_.reserve(runRecords_);
  }

  size_t Size() const { return count_; }

  void Add(const Record& record) {
    buffer_.push_back(record);
    ++count_;
    if (buffer_.size() == runRecords_) Spill();
  }

  // Hands every record over in key order (equal keys in no given order); nothing may be added
  // meanwhile.
  template <typename Visit>
  void ForEachSorted(Visit&& visit) {
    std::sort(buffer_.begin(), buffer_.end(), Less);
    if (runs_.empty()) {
      for (const Record& record : buffer_) visit(record);
      return;
    }
    Spill();
    std::vector<RunReader> readers;
    readers.reserve(runs_.size());
    for (const Run& run : runs_) readers.emplace_back(file_, run);
    auto later = [&readers](size_t a, size_t b) { return Less(readers[b].Front(), readers[a].Front()); };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> next(later);
    for (size_t i = 0; i < readers.size(); ++i) {
      if (!readers[i].Done()) next.push(i);
    }
    while (!next.empty()) {
      size_t i = next.top();
      next.pop();
      visit(readers[i].Front());
      readers[i].Advance();
      if (!readers[i].Done()) next.push(i);
    }
  }

 private:
  // A run is a list of stretches of the work file; a sorted buffer whose first key follows the
  // last run's last key extends that run, so records added in key order make one run.
  struct Stretch {
    uint64_t offset;
    size_t count;
  };
  struct Run {
    std::vector<Stretch> stretches;
    uint64_t lastKey = 0;
  };

  class RunReader {
   public:
    RunReader(WorkFile& file, const Run& run) : reader_(file, kReadWindow), run_(run) { Load(); }
    bool Done() const { return stretch_ == run_.stretches.size(); }
    const Record& Front() const { return front_; }
    void Advance() {
      if (++index_ == run_.stretches[stretch_].count) {
        index_ = 0;
        ++stretch_;
      }
      Load();
    }

   private:
    static constexpr size_t kReadWindow = 256 * kRecordSize;
    void Load() {
      if (Done()) return;
      ByteView bytes = reader_.Read(run_.stretches[stretch_].offset + index_ * kRecordSize, kRecordSize);
      std::copy(bytes.begin(), bytes.end(), front_.begin());
    }
    WorkFileReader reader_;
    const Run& run_;
    size_t stretch_ = 0;
    size_t index_ = 0;
    Record front_{};
  };

  static uint64_t Key(const Record& record) { return ReadLe(record.data(), 8); }
  static bool Less(const Record& a, const Record& b) { return Key(a) < Key(b); }

  void Spill() {
    if (buffer_.empty()) return;
    std::sort(buffer_.begin(), buffer_.end(), Less);
    uint64_t offset = file_.Append(ByteView(buffer_.front().data(), buffer_.size() * kRecordSize));
    if (runs_.empty() || Key(buffer_.front()) <= runs_.back().lastKey) runs_.emplace_back();
    runs_.back().stretches.push_back({offset, buffer_.size()});
    runs_.back().lastKey = Key(buffer_.back());
    buffer_.clear();
  }

  WorkFile& file_;
  size_t runRecords_;
  size_t count_ = 0;
  std::vector<Record> buffer_;
  std::vector<Run> runs_;
};

}  // namespace pstwriter
