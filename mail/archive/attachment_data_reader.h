// Reading an attachment's data of a declared size: the buffer grows with the bytes that
// arrive, so a damaged file's huge declared size costs no memory until data comes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// One read into target of at most size bytes at the current offset: the count read, 0 at the
// end, below 0 on an error.
using AttachmentChunkReader = std::function<ssize_t(char* target, std::size_t size)>;

// Bytes asked of the reader per call.
inline constexpr std::size_t kAttachmentReadChunkBytes = std::size_t{1} << 20;

// Reads until declaredSize bytes arrived or a read gives 0 or less, and returns the count
// read. `data` (emptied first) holds what arrived; after a short read that got something it
// is filled up with zeros to declaredSize when that is at most trustedSize (what the mailbox
// can hold), else it keeps only what arrived. When memory runs out the read stops there.
uint64_t ReadDeclaredData(uint64_t declaredSize, uint64_t trustedSize,
                          const AttachmentChunkReader& readChunk, std::string& data);
