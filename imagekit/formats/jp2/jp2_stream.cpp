/*
 * Connects OpenJPEG streams to memory. A reading stream serves bytes from Jp2Memory::input, and a
 * writing stream grows Jp2Memory::output. Every callback gets the same Jp2Memory as user data, so
 * Read, Write, Skip and Seek share its position, and KeepJp2Errors sends the codec's first error
 * into the same object. The Jp2Memory must outlive the stream and codec that point to it.
 */
#include "imagekit/formats/jp2/jp2_stream.h"

#include <algorithm>
#include <cstring>

namespace imagekit {
namespace {

// Upper bound for Skip targets, so a write stream's skips cannot move the position without limit.
constexpr std::uint64_t kMaxOffset = std::uint64_t{1} << 40;

Jp2Memory& MemoryOf(void* data) { return *static_cast<Jp2Memory*>(data); }

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T size, void* data) {
  Jp2Memory& memory = MemoryOf(data);
  // At or past the end, OpenJPEG gets (OPJ_SIZE_T)-1, which it reads as end of stream, and ranOut
  // records that the input was too short.
  if (memory.position >= memory.input.size()) {
    memory.ranOut = true;
    return static_cast<OPJ_SIZE_T>(-1);
  }
  // Reads may be short: with 10 bytes left and 64 asked, 10 are copied and returned.
  const std::uint64_t count = std::min<std::uint64_t>(size, memory.input.size() - memory.position);
  std::memcpy(buffer, memory.input.data() + memory.position, count);
  memory.position += count;
  return count;
}

OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T size, void* data) {
  Jp2Memory& memory = MemoryOf(data);
  // Writing past the current size grows output, and resize zero-fills any gap left by an earlier
  // Skip.
  const std::uint64_t end = memory.position + size;
  try {
    if (end > memory.output->size()) memory.output->resize(end);
  } catch (...) {
    return static_cast<OPJ_SIZE_T>(-1);  // no exception may cross OpenJPEG's frames
  }
  std::memcpy(memory.output->data() + memory.position, buffer, size);
  memory.position = end;
  return size;
}

// The bound for Seek: the written size on a write stream, the input size on a read stream.
std::uint64_t Length(const Jp2Memory& memory) {
  return memory.output != nullptr ? memory.output->size() : memory.input.size();
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* data) {
  Jp2Memory& memory = MemoryOf(data);
  const std::int64_t target = static_cast<std::int64_t>(memory.position) + count;
  if (target < 0 || static_cast<std::uint64_t>(target) > kMaxOffset) return -1;
  // A read stream may not skip past its input; a write stream may, up to kMaxOffset.
  if (memory.output == nullptr && static_cast<std::uint64_t>(target) > memory.input.size()) {
    memory.ranOut = true;
    return -1;
  }
  memory.position = static_cast<std::uint64_t>(target);
  return count;
}

OPJ_BOOL Seek(OPJ_OFF_T offset, void* data) {
  Jp2Memory& memory = MemoryOf(data);
  // Seeking exactly to the end is allowed; any offset beyond it fails.
  if (offset < 0 || static_cast<std::uint64_t>(offset) > Length(memory)) return OPJ_FALSE;
  memory.position = static_cast<std::uint64_t>(offset);
  return OPJ_TRUE;
}

void KeepError(const char* text, void* data) {
  Jp2Memory& memory = MemoryOf(data);
  // Only the first error is kept, with trailing newlines stripped so it can be joined into a
  // message.
  if (!memory.error.empty()) return;
  memory.error = text;
  while (!memory.error.empty() && memory.error.back() == '\n') memory.error.pop_back();
}

void Drop(const char*, void*) {}

}  // namespace

Jp2Stream OpenJp2Stream(Jp2Memory& memory, bool reading) {
  // `reading` picks an input stream with Read or an output stream with Write; Skip and Seek serve
  // both.
  Jp2Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, reading ? OPJ_TRUE : OPJ_FALSE));
  if (!stream) return stream;
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  if (reading) {
    opj_stream_set_user_data_length(stream.get(), memory.input.size());
    opj_stream_set_read_function(stream.get(), Read);
  } else {
    opj_stream_set_write_function(stream.get(), Write);
  }
  opj_stream_set_skip_function(stream.get(), Skip);
  opj_stream_set_seek_function(stream.get(), Seek);
  return stream;
}

void KeepJp2Errors(opj_codec_t* codec, Jp2Memory& memory) {
  opj_set_error_handler(codec, KeepError, &memory);
  opj_set_warning_handler(codec, Drop, &memory);
  opj_set_info_handler(codec, Drop, &memory);
}

}  // namespace imagekit
