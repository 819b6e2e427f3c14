/*
 * Gives libtiff a handle whose reads, writes, seeks and size queries all work on one TiffMemory. A
 * read handle walks memory.input and a write handle grows memory.output, both through the shared
 * memory.position. Each callback gets the TiffMemory back from the thandle_t that OpenTiffMemory
 * hands to TIFFClientOpenExt, so that object must outlive the handle. Errors go to memory.error
 * through a per-handle handler that keeps only the first one; warnings are dropped. Mapping is
 * declined, so every byte passes through Read.
 */
#include "imagekit/formats/tiff/tiff_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace imagekit {
namespace {

// The name libtiff knows the bytes by, and gives some errors in place of a module's.
constexpr const char* kHandleName = "memory";

TiffMemory& MemoryOf(thandle_t handle) { return *static_cast<TiffMemory*>(handle); }

std::uint64_t SizeOf(const TiffMemory& memory) {
  // While writing, reads and SEEK_END see the bytes written so far rather than the empty input.
  return memory.output != nullptr ? memory.output->size() : memory.input.size();
}

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
  TiffMemory& memory = MemoryOf(handle);
  const std::uint64_t total = SizeOf(memory);
  if (size <= 0) return 0;
  // Clamping position to total first keeps the subtraction from wrapping after a seek past the
  // end; e.g. position 120, total 100 and size 50 give a count of 0.
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size),
                                                      total - std::min(memory.position, total));
  // A short read sets ranOut, which the reader reports as a truncated file instead of libtiff's
  // message.
  if (count < static_cast<std::uint64_t>(size)) memory.ranOut = true;
  if (count == 0) return 0;
  const std::uint8_t* from = memory.output != nullptr ? memory.output->data() : memory.input.data();
  std::memcpy(buffer, from + memory.position, count);
  memory.position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size) {
  TiffMemory& memory = MemoryOf(handle);
  // A read handle has no output, so every write on it fails with -1.
  if (memory.output == nullptr || size < 0) return -1;
  const std::uint64_t end = memory.position + static_cast<std::uint64_t>(size);
  try {
    // Growing by resize zero-fills any gap left by a seek past the end before the write.
    if (end > memory.output->size()) memory.output->resize(end);
  } catch (...) {
    return -1;  // no exception may cross libtiff's frames
  }
  std::memcpy(memory.output->data() + memory.position, buffer, static_cast<std::size_t>(size));
  memory.position = end;
  return size;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  TiffMemory& memory = MemoryOf(handle);
  std::uint64_t base = 0;
  // Any whence other than SEEK_CUR or SEEK_END counts from the start, as SEEK_SET does.
  if (whence == SEEK_CUR) base = memory.position;
  if (whence == SEEK_END) base = SizeOf(memory);
  // Offsets and targets beyond 2^40 bytes are refused with -1 as a toff_t. With the offset capped,
  // adding it to the base cannot wrap.
  if (offset > (std::uint64_t{1} << 40) || base + offset > (std::uint64_t{1} << 40)) return static_cast<toff_t>(-1);
  memory.position = base + offset;
  return memory.position;
}

int Close(thandle_t) { return 0; }

toff_t Size(thandle_t handle) { return SizeOf(MemoryOf(handle)); }

// Returning 0 tells libtiff the data cannot be mapped.
int MapNothing(thandle_t, void**, toff_t*) { return 0; }

void UnmapNothing(thandle_t, void*, toff_t) {}

int KeepError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
  auto& memory = *static_cast<TiffMemory*>(userData);
  // Only the first error is kept; later ones often follow from it.
  if (memory.error.empty()) {
    char text[512];
    // Longer messages are cut to fit the 512-byte buffer.
    std::vsnprintf(text, sizeof text, format, args);
    // Errors raised under the handle's own name get no prefix; others are prefixed with their
    // module.
    const bool namesAModule = module != nullptr && std::strcmp(module, kHandleName) != 0;
    memory.error = namesAModule ? std::string(module) + ": " + text : text;
  }
  return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

TiffHandle OpenTiffMemory(TiffMemory& memory, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  // The handler's user data is &memory, the same object the I/O callbacks receive as the handle.
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &memory);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, &memory);
  // Caps every single allocation for this handle, so a file claiming huge strips fails instead of
  // allocating them.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxSingleAllocation);
  TiffHandle tiff(TIFFClientOpenExt(kHandleName, mode, &memory, Read, Write, Seek, Close, Size, MapNothing,
                                    UnmapNothing, options));
  TIFFOpenOptionsFree(options);
  // A failed open that reported nothing through the handler still leaves a message.
  if (!tiff && memory.error.empty()) memory.error = "cannot open the TIFF data";
  return tiff;
}

}  // namespace imagekit
