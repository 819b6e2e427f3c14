#include "imagekit/formats/jpeg/jpeg_error.h"

#include <cstring>

#include <jerror.h>

namespace imagekit {
namespace {

[[noreturn]] void Fail(j_common_ptr codec) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(codec->err);
  codec->err->format_message(codec, manager->message);
  std::longjmp(manager->jump, 1);
}

void Emit(j_common_ptr codec, int level) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(codec->err);
  if (level < 0 && manager->failOnTruncation && codec->err->msg_code == JWRN_JPEG_EOF) Fail(codec);
  if (level < 0) ++codec->err->num_warnings;
}

void Quiet(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& manager, bool failOnTruncation) {
  jpeg_std_error(&manager.base);
  manager.base.error_exit = Fail;
  manager.base.emit_message = Emit;
  manager.base.output_message = Quiet;
  manager.message[0] = '\0';
  manager.failOnTruncation = failOnTruncation;
  return &manager.base;
}

}  // namespace imagekit
