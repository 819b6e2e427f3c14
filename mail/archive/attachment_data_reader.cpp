#include "mail/archive/attachment_data_reader.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// Resizes the buffer; false when the memory cannot be had.
bool TryResize(std::string& buffer, uint64_t size) {
  try {
    buffer.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

}  // namespace

uint64_t ReadDeclaredData(uint64_t declaredSize, uint64_t trustedSize,
                          const AttachmentChunkReader& readChunk, std::string& data) {
  data.clear();
  uint64_t total = 0;
  while (total < declaredSize) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<uint64_t>(declaredSize - total, kAttachmentReadChunkBytes));
    // The string grows geometrically; only the chunk about to be read is zeroed.
    if (!TryResize(data, total + want)) break;
    const ssize_t count = readChunk(data.data() + total, want);
    if (count <= 0) break;
    total += std::min(static_cast<uint64_t>(count), static_cast<uint64_t>(want));
  }
  data.resize(static_cast<std::size_t>(total));
  if (total > 0 && total < declaredSize && declaredSize <= trustedSize) TryResize(data, declaredSize);
  return total;
}
