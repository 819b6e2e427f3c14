#include <algorithm>
#include <cstring>

#include "imagekit/cut_file.h"
#include "imagekit/formats/tiff/tiff.h"
#include "imagekit/formats/tiff/tiff_memory.h"
#include "imagekit/formats/tiff/tiff_tile_rows.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

constexpr std::uint32_t kBandRows = 64;

struct TiffPage {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = PHOTOMETRIC_MINISWHITE;
  std::uint16_t planar = PLANARCONFIG_CONTIG, extraCount = 0, compression = COMPRESSION_NONE;
  bool tiled = false, alpha = false;
  bool associatedAlpha = false;  // the colour samples are stored multiplied by the alpha
};

// How the reading of a page's pixels ended: read, refused before any pixel data was decoded
// (a layout or size not taken), or stopped by pixel data libtiff could not read or decode.
enum class PixelReading { kRead, kRefused, kUndecodable };

TiffPage ReadPage(TIFF* tiff) {
  TiffPage page;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &page.bitsPerSample);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &page.samplesPerPixel);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &page.planar);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &page.photometric);
  std::uint16_t* extraKinds = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &page.extraCount, &extraKinds) && page.extraCount > 0) {
    page.alpha = extraKinds[0] == EXTRASAMPLE_UNASSALPHA || extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
    page.associatedAlpha = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  page.tiled = TIFFIsTiled(tiff) != 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &page.compression);
  if (page.compression == COMPRESSION_JPEG && page.photometric == PHOTOMETRIC_YCBCR) {
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    page.photometric = PHOTOMETRIC_RGB;
  }
  return page;
}

bool IsGrey(const TiffPage& page) {
  return page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE;
}

// Grey and alpha samples side by side at 8 or 16 bits, in strips or tiles: libtiff's RGBA
// conversion drops the alpha of 16-bit grey, and misplaces the samples of grey and alpha tiles
// that the picture's right edge cuts.
bool IsGreyWithAlpha(const TiffPage& page) {
  return IsGrey(page) && page.alpha && page.samplesPerPixel == 2 && page.planar == PLANARCONFIG_CONTIG &&
         (page.bitsPerSample == 8 || page.bitsPerSample == 16);
}

// Layouts read row by row without conversion: bilevel, palette, grey and RGB at 8 bits, with
// an optional alpha sample after the colour samples, and grey with alpha.
bool IsDirectLayout(const TiffPage& page) {
  if (IsGreyWithAlpha(page)) return true;
  const bool separate = page.planar == PLANARCONFIG_SEPARATE && page.samplesPerPixel > 1;
  if (page.tiled || (separate && page.bitsPerSample != 8)) return false;
  const unsigned colours = page.samplesPerPixel - (page.alpha ? 1 : 0);
  const bool grey = IsGrey(page);
  if (page.samplesPerPixel == 1 && page.photometric == PHOTOMETRIC_PALETTE)
    return page.bitsPerSample == 1 || page.bitsPerSample == 4 || page.bitsPerSample == 8;
  if (grey && page.samplesPerPixel == 1 && page.bitsPerSample == 1) return true;
  if (page.bitsPerSample != 8 || page.extraCount > 1) return false;
  return (grey && colours == 1) || (page.photometric == PHOTOMETRIC_RGB && colours == 3);
}

std::uint8_t To8(std::uint16_t sample) { return static_cast<std::uint8_t>((sample + 128u) / 257u); }

// Sample `index` of a row of 8-bit or 16-bit samples (in the machine's byte order), at 8 bits.
std::uint8_t SampleAt(const std::uint8_t* row, std::size_t index, std::uint16_t bits) {
  if (bits != 16) return row[index];
  std::uint16_t sample = 0;
  std::memcpy(&sample, row + 2 * index, sizeof sample);
  return To8(sample);
}

// Divides the colour samples of a picture read premultiplied by their alpha, to the nearest
// value; fully transparent pixels keep theirs.
void DivideOutAlpha(CxImage& image) {
  const std::size_t channels = image.GetBpp() / 8;
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    std::uint8_t* colours = image.GetRow(y);
    const std::uint8_t* alpha = image.GetAlphaRow(y);
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
      const unsigned a = alpha[x];
      if (a == 0 || a == 255) continue;
      for (std::uint8_t* sample = colours + x * channels; sample != colours + (x + 1) * channels; ++sample)
        *sample = static_cast<std::uint8_t>(std::min(255u, (*sample * 255u + a / 2) / a));
    }
  }
}

void SetColourMap(TIFF* tiff, CxImage& image) {
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return;
  std::vector<RgbQuad> palette(std::size_t{1} << image.GetBpp());
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = RgbQuad{To8(red[i]), To8(green[i]), To8(blue[i]), 255};
  image.SetPalette(palette);
}

// Separate planes of 8-bit samples, a strip at a time.
PixelReading ReadPlanes(TIFF* tiff, const TiffPage& page, CxImage& image, std::vector<std::uint8_t>& strip) {
  std::uint32_t rowsPerStrip = page.height;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, page.height);
  const tmsize_t stripBytes = TIFFStripSize(tiff);
  if (stripBytes <= 0) return PixelReading::kRefused;
  strip.resize(static_cast<std::size_t>(stripBytes));
  const unsigned colours = page.samplesPerPixel - (page.alpha ? 1 : 0);
  const bool invert = page.photometric == PHOTOMETRIC_MINISWHITE;
  for (unsigned sample = 0; sample < colours + (page.alpha ? 1u : 0u); ++sample) {
    for (std::uint32_t top = 0; top < page.height; top += rowsPerStrip) {
      const std::uint32_t rows = std::min(rowsPerStrip, page.height - top);
      const tmsize_t got = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, static_cast<std::uint16_t>(sample)),
                                                strip.data(), stripBytes);
      if (got < 0 || static_cast<std::uint64_t>(got) < std::uint64_t{rows} * page.width) {
        return PixelReading::kUndecodable;
      }
      for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t* in = strip.data() + std::size_t{r} * page.width;
        std::uint8_t* out = sample < colours ? image.GetRow(top + r) : image.GetAlphaRow(top + r);
        const unsigned step = sample < colours ? colours : 1, offset = sample < colours ? sample : 0;
        for (std::uint32_t x = 0; x < page.width; ++x)
          out[std::size_t{x} * step + offset] = (invert && sample < colours) ? 255 - in[x] : in[x];
      }
    }
  }
  return PixelReading::kRead;
}

PixelReading ReadDirect(TIFF* tiff, const TiffPage& page, CxImage& image, std::vector<std::uint8_t>& line) {
  const bool palette = page.photometric == PHOTOMETRIC_PALETTE;
  const bool whiteIsZero = page.photometric == PHOTOMETRIC_MINISWHITE;
  if (!image.Create(page.width, page.height, page.bitsPerSample == 1 || palette ? page.bitsPerSample
                                             : page.photometric == PHOTOMETRIC_RGB ? 24 : 8)) {
    return PixelReading::kRefused;
  }
  if (palette) SetColourMap(tiff, image);
  if (page.bitsPerSample == 1 && !palette) {
    const RgbQuad black{0, 0, 0, 255}, white{255, 255, 255, 255};
    image.SetPalette(whiteIsZero ? std::vector{white, black} : std::vector{black, white});
  }
  if (page.alpha) image.AlphaCreate();
  if (page.planar == PLANARCONFIG_SEPARATE && page.samplesPerPixel > 1) return ReadPlanes(tiff, page, image, line);
  TiffTileRows tiles;
  if (page.tiled && !tiles.Start(tiff, page.width, page.height)) return PixelReading::kRefused;
  const tmsize_t lineBytes = page.tiled ? static_cast<tmsize_t>(tiles.RowBytes()) : TIFFScanlineSize(tiff);
  if (lineBytes <= 0) return PixelReading::kRefused;
  if (!page.tiled) line.resize(static_cast<std::size_t>(lineBytes));
  const unsigned samples = page.samplesPerPixel, colours = samples - (page.alpha ? 1 : 0);
  const bool perPixel = page.alpha || (image.GetBpp() > 8 && samples != 3);
  // libtiff sizes the scanline from tags a damaged file can make disagree with the layout.
  const unsigned sampleBytes = page.bitsPerSample == 16 ? 2 : 1;
  if (perPixel && static_cast<std::uint64_t>(lineBytes) < std::uint64_t{page.width} * samples * sampleBytes) {
    image.SetLastError("scanline shorter than its pixels");
    return PixelReading::kRefused;
  }
  for (std::uint32_t y = 0; y < page.height; ++y) {
    const std::uint8_t* row = page.tiled ? tiles.Row(y) : TIFFReadScanline(tiff, line.data(), y, 0) < 0 ? nullptr : line.data();
    if (row == nullptr) return PixelReading::kUndecodable;
    std::uint8_t* out = image.GetRow(y);
    if (!perPixel) {
      std::copy_n(row, std::min(static_cast<std::size_t>(lineBytes), image.GetRowBytes()), out);
      if (whiteIsZero && page.bitsPerSample == 8) std::for_each(out, out + page.width, [](std::uint8_t& v) { v = 255 - v; });
      continue;
    }
    std::uint8_t* alpha = image.GetAlphaRow(y);
    for (std::uint32_t x = 0; x < page.width; ++x) {
      const std::size_t first = std::size_t{x} * samples;
      for (unsigned c = 0; c < colours; ++c) {
        const std::uint8_t sample = SampleAt(row, first + c, page.bitsPerSample);
        out[std::size_t{x} * colours + c] = whiteIsZero ? 255 - sample : sample;
      }
      if (page.alpha) alpha[x] = SampleAt(row, first + colours, page.bitsPerSample);
    }
  }
  return PixelReading::kRead;
}

// Rows per band of the RGBA conversion: whole strips or tile rows, since each call decodes
// every strip or tile it touches from its start.
std::uint32_t BandRows(TIFF* tiff, const TiffPage& page) {
  std::uint32_t unit = page.height;
  if (page.tiled) TIFFGetField(tiff, TIFFTAG_TILELENGTH, &unit);
  else TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &unit);
  unit = std::clamp<std::uint32_t>(unit, 1, page.height);
  const std::uint64_t rows = (std::uint64_t{kBandRows} + unit - 1) / unit * unit;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, page.height));
}

// Everything else through libtiff's RGBA conversion, a band of rows at a time; it stops at
// the first strip or tile it cannot decode instead of leaving it blank. `premultiplied`
// tells whether the colours come multiplied by alpha: as the file stores them for associated
// alpha, and for unassociated RGB samples, which the conversion multiplies itself (through its
// UaToAa table); it keeps grey samples with unassociated alpha as they are.
PixelReading ReadConverted(TIFF* tiff, const TiffPage& page, CxImage& image, std::vector<std::uint32_t>& band,
                           std::vector<std::uint8_t>& rawTile, bool& premultiplied, std::string& error) {
  // The conversion takes an uncompressed tile only when libtiff's read buffer holds exactly one
  // tile, which the buffer libtiff makes, rounded up to 1 KiB, does not unless the tile's size
  // is such a multiple: the reader lends it one of the tile's size, which the handle keeps.
  const tmsize_t tileBytes = page.tiled && page.compression == COMPRESSION_NONE ? TIFFTileSize(tiff) : 0;
  if (tileBytes > 0 && tileBytes <= kTiffMaxSingleAllocation) {
    rawTile.resize(static_cast<std::size_t>(tileBytes));
    TIFFReadBufferSetup(tiff, rawTile.data(), tileBytes);
  }
  char message[1024] = "";
  TIFFRGBAImage rgba{};
  if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&rgba, tiff, 1, message)) {
    error = message;
    return PixelReading::kRefused;
  }
  rgba.req_orientation = ORIENTATION_TOPLEFT;
  if (!image.Create(page.width, page.height, 24)) {
    TIFFRGBAImageEnd(&rgba);
    return PixelReading::kRefused;
  }
  if (page.alpha) image.AlphaCreate();
  bool ok = true;
  const std::uint32_t bandRows = BandRows(tiff, page);
  band.resize(std::size_t{page.width} * bandRows);
  for (std::uint32_t top = 0; ok && top < page.height; top += bandRows) {
    const std::uint32_t rows = std::min(bandRows, page.height - top);
    rgba.row_offset = static_cast<int>(top);
    rgba.col_offset = 0;
    ok = TIFFRGBAImageGet(&rgba, band.data(), page.width, rows) != 0;
    for (std::uint32_t r = 0; ok && r < rows; ++r) {
      std::uint8_t* out = image.GetRow(top + r);
      for (std::uint32_t x = 0; x < page.width; ++x) {
        const std::uint32_t pixel = band[std::size_t{r} * page.width + x];
        out[3 * std::size_t{x}] = static_cast<std::uint8_t>(TIFFGetR(pixel));
        out[3 * std::size_t{x} + 1] = static_cast<std::uint8_t>(TIFFGetG(pixel));
        out[3 * std::size_t{x} + 2] = static_cast<std::uint8_t>(TIFFGetB(pixel));
        if (page.alpha) image.GetAlphaRow(top + r)[x] = static_cast<std::uint8_t>(TIFFGetA(pixel));
      }
    }
  }
  premultiplied = rgba.alpha == EXTRASAMPLE_ASSOCALPHA || rgba.UaToAa != nullptr;
  TIFFRGBAImageEnd(&rgba);
  return ok ? PixelReading::kRead : PixelReading::kUndecodable;
}

void ReadResolution(TIFF* tiff, CxImage& image) {
  float x = 0, y = 0;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  const float perInch = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
  auto toDpi = [perInch](float value) {
    const float dpi = value * perInch + 0.5f;
    return static_cast<std::uint16_t>(dpi >= 1 && dpi <= 65535 ? dpi : CxImage::kDefaultDpi);
  };
  if (unit != RESUNIT_NONE && TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x)) image.SetXDPI(toDpi(x));
  if (unit != RESUNIT_NONE && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) image.SetYDPI(toDpi(y));
}

// A file that ends before what its directories point to is cut: libtiff's words for that
// ("IO error during reading") would blame the disk. Pixel data that its decoder (one that
// is built in) cannot decode are damaged, as are data its other complaints name so.
std::string TiffReadError(const TiffMemory& memory, const std::string& message, bool undecodable = false) {
  if (memory.ranOut) return TruncatedOrDamaged("TIFF");
  if (undecodable || MentionsAny(message, {"corrupt", "not enough data", "premature", "decoding error"})) {
    return TruncatedOrDamaged("TIFF", message);
  }
  return "TIFF: " + message;
}

}  // namespace

bool DecodeTiff(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error) {
  const bool little = data.size() >= 4 && data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
  const bool big = data.size() >= 4 && data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
  if (!little && !big) {
    error = "TIFF: not a TIFF file";
    return false;
  }
  // The row buffers outlive the handle, which keeps a raw tile buffer lent to it.
  std::vector<std::uint8_t> line;
  std::vector<std::uint32_t> band;
  TiffMemory memory;
  memory.input = data;
  TiffHandle tiff = OpenTiffMemory(memory, "rm");
  if (!tiff) {
    error = TiffReadError(memory, memory.error);
    return false;
  }
  const int pages = TIFFNumberOfDirectories(tiff.get());
  if (request.frame < 0 || request.frame >= pages || !TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(request.frame))) {
    error = "TIFF: no such page";
    return false;
  }
  const TiffPage page = ReadPage(tiff.get());
  if (!CheckImageSize(page.width, page.height, error)) {
    error = "TIFF: " + error;
    return false;
  }
  bool premultiplied = page.associatedAlpha;
  const PixelReading reading = IsDirectLayout(page)
                                   ? ReadDirect(tiff.get(), page, image, line)
                                   : ReadConverted(tiff.get(), page, image, band, line, premultiplied, error);
  if (reading != PixelReading::kRead) {
    const bool undecodable = reading == PixelReading::kUndecodable && TIFFIsCODECConfigured(page.compression);
    error = TiffReadError(memory, !memory.error.empty() ? memory.error : !error.empty() ? error : image.GetLastError(),
                          undecodable);
    image.Destroy();
    return false;
  }
  if (page.alpha && premultiplied) DivideOutAlpha(image);
  ReadResolution(tiff.get(), image);
  image.SetNumFrames(pages);
  return true;
}

}  // namespace imagekit
