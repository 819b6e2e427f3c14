/*
 * Keeps one table that pairs each format code with a display name, a reader and an optional
 * writer, plus a fixed order for trying readers when no format is given. FindCodec walks that
 * table, and CanEncode and EncodeFrames build on it. EncodeFrames checks the format, the frame
 * list and every frame before it hands all frames to the format's own writer. The format writer
 * decides how many of the frames it actually stores.
 */
#include "imagekit/format_registry.h"

#include <array>

#include "imagekit/formats/bmp/bmp.h"
#include "imagekit/formats/gif/gif.h"
#include "imagekit/formats/ico/ico.h"
#include "imagekit/formats/jp2/jp2.h"
#include "imagekit/formats/jpeg/jpeg.h"
#include "imagekit/formats/mng/mng.h"
#include "imagekit/formats/pcx/pcx.h"
#include "imagekit/formats/pgx/pgx.h"
#include "imagekit/formats/png/png.h"
#include "imagekit/formats/pnm/pnm.h"
#include "imagekit/formats/ras/ras.h"
#include "imagekit/formats/raw/raw.h"
#include "imagekit/formats/tga/tga.h"
#include "imagekit/formats/tiff/tiff.h"
#include "imagekit/formats/wbmp/wbmp.h"
#include "imagekit/formats/wmf/wmf.h"

namespace imagekit {
namespace {

// There are seventeen entries. ICO, WBMP, WMF, PGX, RAS, MNG and RAW have a null writer, so
// CanEncode is false for them and EncodeFrames refuses them.
constexpr std::array kCodecs{
    FormatCodec{kFormatBmp, "BMP", DecodeBmp, EncodeBmp},
    FormatCodec{kFormatGif, "GIF", DecodeGif, EncodeGif},
    FormatCodec{kFormatJpeg, "JPEG", DecodeJpeg, EncodeJpeg},
    FormatCodec{kFormatPng, "PNG", DecodePng, EncodePng},
    FormatCodec{kFormatIco, "ICO", DecodeIco, nullptr},
    FormatCodec{kFormatTiff, "TIFF", DecodeTiff, EncodeTiff},
    FormatCodec{kFormatTga, "TGA", DecodeTga, EncodeTga},
    FormatCodec{kFormatPcx, "PCX", DecodePcx, EncodePcx},
    FormatCodec{kFormatWbmp, "WBMP", DecodeWbmp, nullptr},
    FormatCodec{kFormatWmf, "WMF", DecodeWmf, nullptr},
    FormatCodec{kFormatJp2, "JP2", DecodeJp2, EncodeJp2},
    FormatCodec{kFormatJpc, "JPC", DecodeJpc, EncodeJpc},
    FormatCodec{kFormatPgx, "PGX", DecodePgx, nullptr},
    FormatCodec{kFormatPnm, "PNM", DecodePnm, EncodePnm},
    FormatCodec{kFormatRas, "RAS", DecodeRas, nullptr},
    FormatCodec{kFormatMng, "MNG", DecodeMng, nullptr},
    FormatCodec{kFormatRaw, "RAW", DecodeRaw, nullptr},
};

// Formats with a signature first; TGA and WBMP, which have none, and RAW last.
constexpr std::array kProbeOrder{kFormatBmp, kFormatJpeg, kFormatIco, kFormatGif, kFormatPng,
                                 kFormatTiff, kFormatMng, kFormatPcx, kFormatWmf, kFormatJp2,
                                 kFormatJpc,  kFormatPgx, kFormatPnm, kFormatRas, kFormatTga,
                                 kFormatWbmp, kFormatRaw};

}  // namespace

// Linear scan that returns the first entry whose code matches. A code that is not in the table
// gives null.
const FormatCodec* FindCodec(ImageFormat code) {
  for (const FormatCodec& codec : kCodecs) {
    if (codec.code == code) return &codec;
  }
  return nullptr;
}

std::span<const ImageFormat> ProbeOrder() { return kProbeOrder; }

// True only when the code is in the table and its entry has a writer.
bool CanEncode(ImageFormat code) {
  const FormatCodec* codec = FindCodec(code);
  return codec != nullptr && codec->encode != nullptr;
}

// The checks run in a fixed order: format, then an empty list, then each frame. The error message
// names the first check that fails.
bool EncodeFrames(std::span<const CxImage* const> frames, ImageFormat format, std::vector<std::uint8_t>& out,
                  std::string& error) {
  const FormatCodec* codec = FindCodec(format);
  if (codec == nullptr || codec->encode == nullptr) {
    error = "Encode: Unknown or wrong format";
    return false;
  }
  if (frames.empty()) {
    error = "Encode: no frames";
    return false;
  }
  for (const CxImage* frame : frames) {
    if (frame == nullptr || !frame->IsValid()) {
      error = "Encode: invalid image";
      return false;
    }
  }
  // The output is cleared only after every check has passed, so a refused call leaves the caller's
  // buffer as it was. The writer then appends to an empty buffer.
  out.clear();
  return codec->encode(frames, out, error);
}

}  // namespace imagekit
