/*
 * Collects the HTML sections of a combined batch into numbered part files in the job folder. The
 * constructor builds a head with the letter styles, and every chunk starts from a copy of it.
 * StartNewChunk must run first, because ChunkIsFull, AddLetter and Flush all work on the last
 * chunk. Appended HTML is buffered and written to the current part file whenever the buffer
 * reaches the flush size, when a new chunk starts, and at Finish. A chunk's byte count covers both
 * its written HTML and the asset bytes added for its letters.
 */
#include "emlconv/combined_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "emlconv/page_shell.h"
#include "mail/helpers/file_helpers.h"
#include "platform/unique_fd.h"
#include "services/raw_syscalls.h"

namespace quillfen {

CombinedPages::CombinedPages(std::filesystem::path jobFolder, bool pageBreakPerLetter)
    : jobFolder_(std::move(jobFolder)) {
  head_ = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Combined emails</title><style>";
  head_ += LetterStyleRules();
  // The first-of-type rule below cancels the break and the border again for the first section of
  // each page.
  head_ += pageBreakPerLetter ? ".eml-letter{page-break-before:always;" : ".eml-letter{";
  head_ += "border-top:1px solid #ccc;padding-top:16px;margin-top:16px;}"
           ".eml-letter:first-of-type{page-break-before:auto;border-top:none;padding-top:0;margin-top:0;}"
           ".eml-error{color:#a00;font-style:italic;}</style></head><body>";
}

bool CombinedPages::StartNewChunk() {
  bool written = true;
  if (!chunks_.empty()) {
    buffer_ += kPageEnd;
    written = Flush();
  }
  char name[32];
  // Files are numbered from zero, so the third chunk is "part_0002.html".
  std::snprintf(name, sizeof name, "part_%04zu.html", chunks_.size());
  ChunkPage chunk;
  chunk.path = jobFolder_ / name;
  std::error_code ignored;
  // Any old file is removed, since Flush appends to the file rather than replacing it.
  std::filesystem::remove(chunk.path, ignored);
  chunks_.push_back(chunk);
  buffer_ = head_;
  return written;
}

bool CombinedPages::ChunkIsFull() const {
  const ChunkPage& chunk = chunks_.back();
  // Unwritten buffer bytes count too: 7 MiB already in the chunk plus 1.5 MiB buffered reaches the
  // 8 MiB limit.
  return chunk.messages >= kMaxChunkMessages || chunk.bytes + buffer_.size() >= kMaxChunkBytes;
}

void CombinedPages::AddLetter(std::uint64_t assetBytes) {
  ChunkPage& chunk = chunks_.back();
  chunk.messages += 1;
  chunk.bytes += assetBytes;
  totalBytes_ += assetBytes;
}

// Below the flush size this returns true without writing anything.
bool CombinedPages::FlushWhenLarge() { return buffer_.size() < kFlushBytes || Flush(); }

bool CombinedPages::Finish() {
  buffer_ += kPageEnd;
  return Flush();
}

bool CombinedPages::Flush() {
  if (buffer_.empty() || chunks_.empty()) return true;
  ChunkPage& chunk = chunks_.back();
  // The bytes are counted before the write, so they stay counted even when it fails.
  chunk.bytes += buffer_.size();
  totalBytes_ += buffer_.size();
  std::error_code error;
  // Each flush opens the file, appends the buffer and closes it; a failure at any of the three
  // steps reads errno.
  platform::UniqueFd file(::open(chunk.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!file.IsOpen() || !services::raw::WriteAll(file.Get(), buffer_.data(), buffer_.size()) ||
      ::close(file.Release()) != 0) {
    error.assign(errno, std::generic_category());
  }
  // The buffer is dropped even after a failed write. Only the first failure's text is kept.
  buffer_.clear();
  if (error && failure_.empty()) failure_ = CannotWriteText(chunk.path, error);
  return !error;
}

}  // namespace quillfen
