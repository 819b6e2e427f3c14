/*
 * Gives the PSD reader position-based reads over either a file descriptor or a caller's buffer,
 * with the size fixed at construction. File reads use pread at explicit offsets, so the
 * descriptor's own offset is not used. ReadAll, the big-endian integer reads and Skip are built on
 * Read and Seek.
 */
#include "picture/psd/psd_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/regular_file.h"

namespace picture {

PsdSource::PsdSource(const std::filesystem::path& path) : fromFile_(true) {
  std::optional<platform::RegularFile> file = platform::OpenRegularFile(path);
  if (!file) return;
  fd_ = std::move(file->fd);
  size_ = file->size;
}

std::size_t PsdSource::Read(void* target, std::size_t count) {
  // The count is clamped to what is left: size 10, position 8, count 5 reads 2 bytes.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - position_));
  std::size_t done = 0;
  if (!fromFile_) {
    if (wanted != 0) std::memcpy(target, bytes_.data() + position_, wanted);
    done = wanted;
  } else {
    auto* out = static_cast<std::uint8_t*>(target);
    while (done < wanted) {
      const ssize_t got = ::pread(fd_.Get(), out + done, wanted - done, static_cast<off_t>(position_ + done));
      // Interrupted reads retry; an error or end of file stops short, and the position moves only
      // by the bytes read.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
  }
  position_ += done;
  return done;
}

bool PsdSource::Seek(std::uint64_t position) {
  if (position > size_) return false;
  position_ = position;
  return true;
}

bool PsdSource::ReadU16(std::uint16_t& value) {
  std::uint8_t bytes[2];
  if (!ReadAll(bytes, 2)) return false;
  value = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  return true;
}

bool PsdSource::ReadU32(std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (!ReadAll(bytes, 4)) return false;
  value = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
  return true;
}

}  // namespace picture
