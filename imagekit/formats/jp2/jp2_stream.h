// OpenJPEG streams over memory and a codec handle that frees itself.
#pragma once

#include <openjpeg.h>

#include <memory>
#include <string>
#include <vector>

#include "imagekit/byte_reader.h"

namespace imagekit {

// The bytes a stream reads or writes and the first error OpenJPEG reported.
struct Jp2Memory {
  ByteSpan input;
  std::vector<std::uint8_t>* output = nullptr;
  std::uint64_t position = 0;
  std::string error;
  bool ranOut = false;  // OpenJPEG asked for bytes past the end of the input
};

// opj_codec_t and opj_stream_t are both void, so each handle has its own deleter.
struct Jp2CodecFree {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct Jp2StreamFree {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct Jp2ImageFree {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Jp2Codec = std::unique_ptr<opj_codec_t, Jp2CodecFree>;
using Jp2Stream = std::unique_ptr<opj_stream_t, Jp2StreamFree>;
using Jp2Image = std::unique_ptr<opj_image_t, Jp2ImageFree>;

Jp2Stream OpenJp2Stream(Jp2Memory& memory, bool reading);
// Sends the codec's errors into memory.error and drops its warnings and information.
void KeepJp2Errors(opj_codec_t* codec, Jp2Memory& memory);

}  // namespace imagekit
