#include "imagekit/formats/jpeg/jpeg_error.h"

#include <cstring>

#include <jerror.h>

#include "imagekit/cut_file.h"

namespace imagekit {
namespace {

// libjpeg's codes for data that end early or break the format's rules.
bool IsJpegDamage(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EOF:
    case JERR_INPUT_EMPTY:
    case JERR_BAD_COMPONENT_ID:
    case JERR_BAD_HUFF_TABLE:
    case JERR_BAD_LENGTH:
    case JERR_BAD_PROGRESSION:
    case JERR_BAD_SAMPLING:
    case JERR_DAC_INDEX:
    case JERR_DAC_VALUE:
    case JERR_DHT_INDEX:
    case JERR_DQT_INDEX:
    case JERR_EMPTY_IMAGE:
    case JERR_NO_HUFF_TABLE:
    case JERR_NO_IMAGE:
    case JERR_NO_QUANT_TABLE:
    case JERR_SOF_DUPLICATE:
    case JERR_SOF_NO_SOS:
    case JERR_SOI_DUPLICATE:
    case JERR_SOS_NO_SOF:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void Fail(j_common_ptr codec) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(codec->err);
  codec->err->format_message(codec, manager->message);
  manager->damaged = IsJpegDamage(codec->err->msg_code);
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
  manager.damaged = false;
  return &manager.base;
}

std::string JpegReadError(const JpegErrorManager& manager) {
  if (manager.damaged) return TruncatedOrDamaged("JPEG", manager.message);
  return std::string("JPEG: ") + (manager.message[0] != '\0' ? manager.message : "cannot read the file");
}

}  // namespace imagekit
