/*
 * Decodes JP2 files and bare JPEG 2000 codestreams into a CxImage through OpenJPEG. DecodeJpeg2000
 * picks the codec from the leading bytes and screens the extent from the size marker before
 * OpenJPEG lays out tiles. It then reads the header, checks the size again, decodes, and hands the
 * result to ToImage, which scales each component to 8 bits with Sample. OpenJPEG's errors collect
 * in a Jp2Memory shared with the stream callbacks, and Jp2ReadError turns them into the message.
 */
#include <algorithm>
#include <cstring>
#include <optional>

#include "imagekit/cut_file.h"
#include "imagekit/formats/jp2/jp2.h"
#include "imagekit/formats/jp2/jp2_extent.h"
#include "imagekit/formats/jp2/jp2_stream.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

constexpr std::uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint8_t kCodestreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// One component sample scaled to 8 bits, or 0 outside the component.
std::uint8_t Sample(const opj_image_comp_t& comp, std::uint32_t x, std::uint32_t y) {
  // A subsampled component maps pixel x to sample x / dx, with a factor of 0 read as 1; for
  // example dx 2 and x 5 give sample 2.
  const std::uint32_t cx = x / std::max<OPJ_UINT32>(comp.dx, 1), cy = y / std::max<OPJ_UINT32>(comp.dy, 1);
  if (cx >= comp.w || cy >= comp.h || comp.data == nullptr) return 0;
  std::int64_t value = comp.data[std::size_t{cy} * comp.w + cx];
  // Clamping precision to 1..31 keeps the shifts inside int64 and keeps maxValue above 0.
  const unsigned precision = std::clamp<unsigned>(comp.prec, 1, 31);
  // Signed samples are moved up by half their range, so at 8 bits -128..127 becomes 0..255.
  if (comp.sgnd) value += std::int64_t{1} << (precision - 1);
  const std::int64_t maxValue = (std::int64_t{1} << precision) - 1;
  value = std::clamp<std::int64_t>(value, 0, maxValue);
  // Rounds to the nearest step: a 12-bit 2048 with maxValue 4095 gives (522240 + 2047) / 4095 =
  // 128.
  return static_cast<std::uint8_t>((value * 255 + maxValue / 2) / maxValue);
}

// Converts one pixel in place from YCbCr, with chroma centred at 128, using coefficients in
// thousandths and clamping to 0..255; Y 100, Cb 128, Cr 228 gives red 240, green 29, blue 100.
void YccToRgb(std::uint8_t* p) {
  const int y = p[0], cb = p[1] - 128, cr = p[2] - 128;
  p[0] = static_cast<std::uint8_t>(std::clamp(y + (1402 * cr) / 1000, 0, 255));
  p[1] = static_cast<std::uint8_t>(std::clamp(y - (344 * cb + 714 * cr) / 1000, 0, 255));
  p[2] = static_cast<std::uint8_t>(std::clamp(y + (1772 * cb) / 1000, 0, 255));
}

bool ToImage(const opj_image_t& decoded, CxImage& image, std::string& error) {
  const std::uint64_t width = decoded.x1 - decoded.x0, height = decoded.y1 - decoded.y0;
  const unsigned comps = decoded.numcomps;
  if (comps == 0 || decoded.comps == nullptr) {
    error = "no components";
    return false;
  }
  // One or two components give grey and three or more give 24-bit colour; the second (grey) or
  // fourth (colour) becomes alpha, and any further components are ignored.
  const bool colour = comps >= 3;
  const bool alpha = comps == 2 || comps >= 4;
  if (!image.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), colour ? 24 : 8)) {
    error = image.GetLastError();
    return false;
  }
  if (alpha) image.AlphaCreate();
  const unsigned colours = colour ? 3 : 1;
  const bool ycc = colour && decoded.color_space == OPJ_CLRSPC_SYCC;
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    std::uint8_t* out = image.GetRow(y);
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
      // Pixels are packed `colours` bytes apart, and the component at index `colours` supplies
      // alpha.
      std::uint8_t* p = out + std::size_t{x} * colours;
      for (unsigned c = 0; c < colours; ++c) p[c] = Sample(decoded.comps[c], x, y);
      if (ycc) YccToRgb(p);
      if (alpha) image.GetAlphaRow(y)[x] = Sample(decoded.comps[colours], x, y);
    }
  }
  return true;
}

// What stopped OpenJPEG: reading past the end, or its words for a cut or damaged codestream.
std::string Jp2ReadError(const Jp2Memory& memory) {
  // ranOut is set by the stream's Read and Skip callbacks when OpenJPEG asks for bytes past the
  // input's end.
  if (memory.ranOut || MentionsAny(memory.error, {"too short", "stream length", "truncated", "corrupt"})) {
    return TruncatedOrDamaged("JPEG 2000", memory.error);
  }
  return "JPEG 2000: " + (memory.error.empty() ? std::string("cannot decode the file") : memory.error);
}

bool DecodeJpeg2000(ByteSpan data, CxImage& image, std::string& error) {
  // The 12-byte signature selects the JP2 codec; otherwise the first 4 bytes must match the
  // codestream signature, which selects the bare J2K codec.
  const bool jp2 = data.size() >= 12 && std::memcmp(data.data(), kJp2Signature, 12) == 0;
  const bool codestream = data.size() >= 4 && std::memcmp(data.data(), kCodestreamSignature, 4) == 0;
  if (!jp2 && !codestream) {
    error = "JPEG 2000: not a JPEG 2000 file";
    return false;
  }
  // When ReadJp2Extent finds no extent, these checks are skipped and OpenJPEG reports its own
  // error.
  if (const std::optional<Jp2Extent> extent = ReadJp2Extent(data)) {
    if (!CheckImageSize(extent->width, extent->height, error)) {
      error = "JPEG 2000: " + error;
      return false;
    }
    // Each tile needs at least kMinJp2TileBytes, so a 1400-byte file holds at most 100 tiles.
    if (extent->tiles > data.size() / kMinJp2TileBytes) {
      error = TruncatedOrDamaged("JPEG 2000", "too short for the tiles it declares");
      return false;
    }
  }
  // memory is declared before codec and stream, so it is destroyed after both of the objects that
  // point to it.
  Jp2Memory memory;
  memory.input = data;
  Jp2Codec codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  Jp2Stream stream = OpenJp2Stream(memory, true);
  if (!codec || !stream) {
    error = "JPEG 2000: out of memory";
    return false;
  }
  KeepJp2Errors(codec.get(), memory);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_image_t* header = nullptr;
  bool ok = opj_setup_decoder(codec.get(), &parameters) && opj_read_header(stream.get(), codec.get(), &header);
  // Owns the header image so it is freed on every return; it is null when reading the header
  // failed and is dereferenced only while ok holds.
  Jp2Image decoded(header);
  // The header's own size is checked as well; x0 and y0 are widened so the subtraction is done in
  // 64 bits.
  if (ok && !CheckImageSize(decoded->x1 - std::uint64_t{decoded->x0}, decoded->y1 - std::uint64_t{decoded->y0}, error)) {
    error = "JPEG 2000: " + error;
    return false;
  }
  ok = ok && decoded->x1 > decoded->x0 && decoded->y1 > decoded->y0 && decoded->numcomps <= 16;
  ok = ok && opj_decode(codec.get(), stream.get(), decoded.get()) && opj_end_decompress(codec.get(), stream.get());
  if (ok && !ToImage(*decoded, image, error)) {
    error = "JPEG 2000: " + error;
    return false;
  }
  // A failure in ToImage has already set its text, so only OpenJPEG's failures reach Jp2ReadError.
  if (!ok) error = Jp2ReadError(memory);
  return ok;
}

}  // namespace

// Both entry points share one decoder, which tells the formats apart by signature.
bool DecodeJp2(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  return DecodeJpeg2000(data, image, error);
}

bool DecodeJpc(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  return DecodeJpeg2000(data, image, error);
}

}  // namespace imagekit
