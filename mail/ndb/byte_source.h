// Where the node database reads its bytes: an open file or a buffer in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ndb {

// What a file's metadata tells of its bytes at one moment.
struct SourceStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  // The change time lay so far behind the clock when the stamp was taken that any later
  // change of the file gives it another change time.
  bool settled = false;

  // True when this stamp is settled and `later` tells of the same file state, which proves
  // the bytes unchanged between the two.
  bool ProvesUnchangedUntil(const SourceStamp& later) const {
    return settled && device == later.device && inode == later.inode && size == later.size &&
           modifiedNs == later.modifiedNs && changedNs == later.changedNs;
  }
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills `out` from `offset`; false when the range is not wholly inside the source.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) const = 0;
  // A stamp of the bytes as they are now, from a source that can tell; nullopt otherwise.
  virtual std::optional<SourceStamp> Stamp() const { return std::nullopt; }
};

// Null with `error` set when the file cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::filesystem::path& path, std::string& error);
// Reads from `bytes`, which must outlive the source.
std::unique_ptr<ByteSource> MemorySource(std::span<const uint8_t> bytes);

}  // namespace ndb
