// The HTML of a combined batch: letter sections gathered into chunk pages in the job folder,
// written out in pieces so that memory stays bounded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillfen {

// One chunk page "part_NNNN.html": its path, its HTML and asset bytes and its sections.
struct ChunkPage {
  std::filesystem::path path;
  std::uint64_t bytes = 0;
  std::uint32_t messages = 0;
};

class CombinedPages {
 public:
  static constexpr std::uint32_t kMaxChunkMessages = 200;
  static constexpr std::uint64_t kMaxChunkBytes = 8u << 20;
  static constexpr std::size_t kFlushBytes = 2u << 20;

  CombinedPages(std::filesystem::path jobFolder, bool pageBreakPerLetter);

  // Ends the current page and opens the next; false when the current one cannot be written.
  bool StartNewChunk();
  // True when the next letter belongs on a new page (PDF only).
  bool ChunkIsFull() const;
  void Append(std::string_view html) { buffer_ += html; }
  // Counts a finished section with the bytes of its assets.
  void AddLetter(std::uint64_t assetBytes);
  // Writes the buffer out once it has grown past the flush size; false on a write failure.
  bool FlushWhenLarge();
  // Ends the last page; false on a write failure.
  bool Finish();

  // "Cannot write <page>: <reason>." of the first failed write; empty when none failed.
  const std::string& failure() const { return failure_; }
  const std::vector<ChunkPage>& chunks() const { return chunks_; }
  std::uint64_t totalBytes() const { return totalBytes_; }

 private:
  bool Flush();

  std::filesystem::path jobFolder_;
  std::string head_;
  std::vector<ChunkPage> chunks_;
  std::string buffer_;
  std::uint64_t totalBytes_ = 0;
  std::string failure_;
};

}  // namespace quillfen
