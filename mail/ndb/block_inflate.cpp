// zlib behind InflateBlock.
#include "mail/ndb/block_inflate.h"

#include <zlib.h>

namespace ndb {

Bytes InflateBlock(std::span<const uint8_t> stored, uint32_t inflatedSize) {
  Bytes out(inflatedSize);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw FormatError("cannot inflate a block");
  stream.next_in = const_cast<Bytef*>(stored.data());
  stream.avail_in = static_cast<uInt>(stored.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // With the output buffer exactly inflatedSize bytes, a stream that has more to give fills it and
  // stops short of Z_STREAM_END, and a stream that ends early leaves total_out below the size;
  // both cases throw below.
  int result = inflate(&stream, Z_FINISH);
  uLong produced = stream.total_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || produced != inflatedSize) {
    throw FormatError("deflated block does not inflate to its size");
  }
  return out;
}

}  // namespace ndb
