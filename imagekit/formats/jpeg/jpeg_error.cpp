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

// Whether the data ended with the picture whole: inside the only scan of a Huffman-coded
// sequential file, or of a progressive one whose scans so far complete every coefficient.
// Arithmetic decoding reads zeros past the end without a word, and the scans of a
// non-interleaved file cannot be told complete, so those stay cut.
bool OnlyTheEndMarkerMissing(j_common_ptr codec) {
  if (!codec->is_decompressor) return false;
  const auto* decoder = reinterpret_cast<j_decompress_ptr>(codec);
  if (decoder->arith_code || decoder->comps_in_scan == 0) return false;
  if (!decoder->progressive_mode) return decoder->comps_in_scan == decoder->num_components;
  if (decoder->coef_bits == nullptr) return false;
  for (int c = 0; c < decoder->num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (decoder->coef_bits[c][k] != 0) return false;
    }
  }
  return true;
}

// libjpeg warns of the data's end, then reads on as if the end-of-image marker stood there.
// When that marker alone was missing nothing more is said; a file cut inside its picture
// data also finds its data segment ending early, and any such further warning refuses it.
void Emit(j_common_ptr codec, int level) {
  if (level >= 0) return;
  auto* manager = reinterpret_cast<JpegErrorManager*>(codec->err);
  ++codec->err->num_warnings;
  if (!manager->failOnTruncation) return;
  if (codec->err->msg_code == JWRN_JPEG_EOF && !manager->endMarkerMissing && OnlyTheEndMarkerMissing(codec)) {
    manager->endMarkerMissing = true;
    return;
  }
  if (codec->err->msg_code != JWRN_JPEG_EOF && !manager->endMarkerMissing) return;
  // Told as the cut it is, whichever warning gave it away.
  codec->err->msg_code = JWRN_JPEG_EOF;
  Fail(codec);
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
  manager.endMarkerMissing = false;
  return &manager.base;
}

std::string JpegReadError(const JpegErrorManager& manager) {
  if (manager.damaged) return TruncatedOrDamaged("JPEG", manager.message);
  return std::string("JPEG: ") + (manager.message[0] != '\0' ? manager.message : "cannot read the file");
}

}  // namespace imagekit
