/*
 * Encodes an image's first frame losslessly as a JP2 file or a bare J2K codestream through
 * OpenJPEG. ToComponents copies the pixels into 8-bit unsigned planes: one for grey or three for
 * RGB, plus one for alpha when the image has it. EncodeJpeg2000 then sets up a single-layer
 * encoder that writes into `out` through a memory stream. It also trims the number of resolution
 * levels for small pictures and clears `out` when any stage fails.
 */
#include <algorithm>

#include "imagekit/formats/jp2/jp2.h"
#include "imagekit/formats/jp2/jp2_stream.h"

namespace imagekit {
namespace {

Jp2Image ToComponents(const CxImage& image) {
  // Grey images give one plane, and anything else is read as RGB through GetRgbRow.
  const bool grey = image.IsGrayScale();
  const bool alpha = image.AlphaIsValid();
  const unsigned colours = grey ? 1 : 3, count = colours + (alpha ? 1 : 0);
  const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
  // Room for at most 4 components: three colours and alpha.
  opj_image_cmptparm_t parameters[4] = {};
  for (unsigned c = 0; c < count; ++c) {
    parameters[c].dx = parameters[c].dy = 1;
    parameters[c].w = width, parameters[c].h = height;
    parameters[c].prec = 8;
    parameters[c].sgnd = 0;
  }
  Jp2Image components(opj_image_create(count, parameters, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!components) return components;
  components->x1 = width, components->y1 = height;
  // The plane after the colours is flagged as alpha.
  if (alpha) components->comps[colours].alpha = 1;
  // One RGB row buffer is reused for every row; for grey only the first byte of each triple is
  // copied.
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    image.GetRgbRow(y, rgb.data());
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = std::size_t{y} * width + x;
      for (unsigned c = 0; c < colours; ++c) components->comps[c].data[at] = rgb[3 * std::size_t{x} + c];
      if (alpha) components->comps[colours].data[at] = image.GetAlphaRow(y)[x];
    }
  }
  return components;
}

bool EncodeJpeg2000(const CxImage& image, OPJ_CODEC_FORMAT format, std::vector<std::uint8_t>& out, std::string& error) {
  Jp2Image components = ToComponents(image);
  Jp2Codec codec(opj_create_compress(format));
  Jp2Memory memory;
  memory.output = &out;
  Jp2Stream stream = OpenJp2Stream(memory, false);
  if (!components || !codec || !stream) {
    error = "JPEG 2000: out of memory";
    return false;
  }
  KeepJp2Errors(codec.get(), memory);
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;  // lossless
  parameters.cp_disto_alloc = 1;
  // The colour transform is applied only when there are three or more components.
  parameters.tcp_mct = components->numcomps >= 3 ? 1 : 0;
  // Levels drop until 2^(levels-1) fits the shorter side: with OpenJPEG's default of 6 and a
  // 20-pixel side, 32 > 20 drops one level and 16 stops it.
  const std::uint32_t shorter = std::min(image.GetWidth(), image.GetHeight());
  while (parameters.numresolution > 1 && (1u << (parameters.numresolution - 1)) > shorter) --parameters.numresolution;
  // Each stage runs only after the previous one succeeded, and the bytes reach `out` through the
  // stream's Write.
  const bool ok = opj_setup_encoder(codec.get(), &parameters, components.get()) &&
                  opj_start_compress(codec.get(), components.get(), stream.get()) &&
                  opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
  if (!ok) {
    error = "JPEG 2000: " + (memory.error.empty() ? std::string("cannot encode the picture") : memory.error);
    // A failed encode leaves no partial bytes behind.
    out.clear();
  }
  return ok;
}

}  // namespace

// Only frames[0] is encoded, so the span must hold at least one frame.
bool EncodeJp2(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error) {
  return EncodeJpeg2000(*frames[0], OPJ_CODEC_JP2, out, error);
}

bool EncodeJpc(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error) {
  return EncodeJpeg2000(*frames[0], OPJ_CODEC_J2K, out, error);
}

}  // namespace imagekit
