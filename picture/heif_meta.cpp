/*
 * Locates the top-level "meta" box of a HEIF/AVIF file and copies its inner boxes into memory.
 * File access goes through RandomAccessBytes, a size plus a read callback. WithFileBytes builds
 * one over a regular file with pread, and BoxInBytes parses boxes from an in-memory span through
 * the same IsoBoxAt walker.
 */
#include "picture/heif_meta.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "picture/exif/exif_bytes.h"
#include "platform/regular_file.h"

namespace picture {
namespace {

using exif::Fits;

// The cap on the copied box bytes is 32 MiB.
constexpr std::uint64_t kMaxMetaBytes = 0x2000000;

}  // namespace

bool ReadHeifMeta(const RandomAccessBytes& file, std::vector<std::uint8_t>& boxes) {
  boxes.clear();
  if (file.size <= 15) return false;
  const auto fetch = [&file](std::uint64_t offset, std::size_t n, std::uint8_t* out) {
    return Fits(file.size, offset, n) && file.read(offset, n, out);
  };
  std::optional<IsoBox> meta;
  for (std::uint64_t offset = 0; offset < file.size && !meta;) {
    const auto box = IsoBoxAt(offset, file.size, fetch);
    // Any top-level box that cannot be parsed ends the search with false, even when a "meta" box
    // might follow it.
    if (!box) return false;
    if (box->Is("meta")) meta = box;
    offset = box->end;
  }
  // The 4-byte version/flags header is skipped, so a meta box with 100 payload bytes yields 96
  // bytes of inner boxes. The guard keeps the subtraction below from wrapping.
  if (!meta || meta->end - meta->payload < 4) return false;
  const std::uint64_t start = meta->payload + 4;
  const std::uint64_t size = meta->end - start;
  if (size <= 8 || size > kMaxMetaBytes) return false;
  boxes.resize(size);
  return fetch(start, boxes.size(), boxes.data());
}

bool WithFileBytes(const std::filesystem::path& path, const std::function<bool(const RandomAccessBytes&)>& use) {
  const std::optional<platform::RegularFile> file = platform::OpenRegularFile(path);
  if (!file) return false;
  RandomAccessBytes bytes;
  bytes.size = file->size;
  // The lambda keeps only the raw descriptor taken from file. Reads through bytes therefore belong
  // inside the call to use, while this function still holds file.
  bytes.read = [fd = file->fd.Get()](std::uint64_t offset, std::size_t count, std::uint8_t* out) {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
      // pread may return fewer bytes than asked, so the loop continues. End of file (0) or an
      // error (-1) fails the read.
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  };
  return use(bytes);
}

std::optional<IsoBox> BoxInBytes(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t end) {
  // The end is clamped to the span, so an end past the bytes is treated as the span's end.
  return IsoBoxAt(offset, std::min<std::uint64_t>(end, bytes.size()),
                  [bytes](std::uint64_t at, std::size_t count, std::uint8_t* out) {
                    if (!Fits(bytes.size(), at, count)) return false;
                    std::memcpy(out, bytes.data() + at, count);
                    return true;
                  });
}

}  // namespace picture
