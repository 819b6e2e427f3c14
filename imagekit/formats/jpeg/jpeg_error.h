// libjpeg error handling that jumps back to the codec with the library's message kept.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include <csetjmp>

namespace imagekit {

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool failOnTruncation;  // a decoder treats data that end early as an error
  bool damaged;           // libjpeg stopped on data that end early or are damaged
  bool endMarkerMissing;  // the data ended where only the end-of-image marker was still to come
};

// Installs the manager on a codec object before it is created.
jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& manager, bool failOnTruncation);

// A decoder's error after libjpeg stopped it: a file cut or damaged is refused as truncated
// or damaged, with libjpeg's words after it.
std::string JpegReadError(const JpegErrorManager& manager);

}  // namespace imagekit
