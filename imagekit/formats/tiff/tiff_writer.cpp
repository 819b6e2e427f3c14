/*
 * Writes each frame as one directory of a TIFF held in memory. EncodeTiff opens a write handle
 * over out, and for each frame WritePage picks a PageLayout from the picture and its codec option,
 * sets the directory's tags, writes the rows as contiguous scanlines and closes the directory.
 * Indexed rows are copied as the picture stores them; other rows are rebuilt from the picture's
 * RGB rows, with the alpha appended. The first failing page stops the loop, and on failure out is
 * cleared so no partial file is returned.
 */
#include <algorithm>

#include "imagekit/formats/tiff/tiff.h"
#include "imagekit/formats/tiff/tiff_memory.h"

namespace imagekit {
namespace {

// How one frame is laid out in its directory.
struct PageLayout {
  std::uint16_t compression = COMPRESSION_LZW;
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  std::uint16_t samples = 3, bitsPerSample = 8;
  bool alpha = false;
  bool indexed = false;  // rows are the picture's own packed indices
};

PageLayout ChooseLayout(const CxImage& image) {
  PageLayout layout;
  const std::uint32_t option = image.GetCodecOption(kFormatTiff);
  // Option 0 means LZW. Any other value is used as a compression code as it stands, and WritePage
  // refuses codes libtiff was not built with.
  layout.compression = option == 0 ? COMPRESSION_LZW : static_cast<std::uint16_t>(option);
  const bool jpeg = layout.compression == COMPRESSION_JPEG;
  // JPEG compression drops the alpha channel.
  layout.alpha = image.AlphaIsValid() && !jpeg;
  const bool grey = image.IsGrayScale();
  // Colour pictures of 8 bits or fewer without alpha keep their palette and packed indices; e.g. a
  // 4-bit picture is written with 4-bit samples.
  if (!layout.alpha && !grey && image.GetBpp() <= 8 && !jpeg) {
    layout.photometric = PHOTOMETRIC_PALETTE;
    layout.samples = 1;
    layout.bitsPerSample = static_cast<std::uint16_t>(image.GetBpp());
    layout.indexed = true;
  } else if (grey) {
    layout.photometric = PHOTOMETRIC_MINISBLACK;
    layout.samples = layout.alpha ? 2 : 1;
    // Grey without alpha copies the picture's own rows. With alpha, grey and alpha samples are
    // interleaved per pixel.
    layout.indexed = !layout.alpha;
  } else {
    layout.samples = layout.alpha ? 4 : 3;
  }
  return layout;
}

void SetPageFields(TIFF* tiff, const CxImage& image, const PageLayout& layout, int page, int pages) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.GetWidth());
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.GetHeight());
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  if (layout.compression == COMPRESSION_JPEG) {
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, std::clamp<int>(image.GetJpegQuality(), 1, 100));
    if (layout.samples == 3) {
      // Three-sample JPEG is stored as YCbCr while libtiff is given RGB rows and converts them
      // itself.
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    }
  } else {
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
  }
  // The horizontal predictor is set only for 8-bit samples that are not palette indices, and only
  // with LZW or Deflate.
  const bool predictable = layout.bitsPerSample == 8 && !layout.indexed;
  if (predictable && (layout.compression == COMPRESSION_LZW || layout.compression == COMPRESSION_ADOBE_DEFLATE ||
                      layout.compression == COMPRESSION_DEFLATE))
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (layout.alpha) {
    const std::uint16_t kinds[] = {EXTRASAMPLE_UNASSALPHA};
    // Alpha is declared unassociated because the colours are written as the picture holds them,
    // not multiplied by alpha.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, kinds);
  }
  // JPEG strips are rounded up to a multiple of 16 rows; e.g. a default of 37 becomes 16 × ((37 +
  // 15) / 16) = 48.
  const std::uint32_t rows = layout.compression == COMPRESSION_JPEG ? 16 * ((TIFFDefaultStripSize(tiff, 0) + 15) / 16)
                                                                    : TIFFDefaultStripSize(tiff, 0);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(image.GetXDPI()));
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(image.GetYDPI()));
  // Page tags are set only when there is more than one frame.
  if (pages > 1) {
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
  }
}

bool WriteColourMap(TIFF* tiff, const CxImage& image) {
  std::vector<std::uint16_t> red, green, blue;
  for (const RgbQuad& colour : image.GetPalette()) {
    // Multiplying by 257 widens an 8-bit component to 16 bits, so 255 becomes 65535.
    red.push_back(static_cast<std::uint16_t>(colour.r * 257));
    green.push_back(static_cast<std::uint16_t>(colour.g * 257));
    blue.push_back(static_cast<std::uint16_t>(colour.b * 257));
  }
  return TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) != 0;
}

bool WritePage(TIFF* tiff, const CxImage& image, int page, int pages) {
  const PageLayout layout = ChooseLayout(image);
  // An unbuilt codec fails the page before any tag is set. EncodeTiff then reports that it cannot
  // write with this compression.
  if (!TIFFIsCODECConfigured(layout.compression)) return false;
  SetPageFields(tiff, image, layout, page, pages);
  if (layout.photometric == PHOTOMETRIC_PALETTE && !WriteColourMap(tiff, image)) return false;
  const std::uint32_t width = image.GetWidth();
  // line holds one output row of `samples` bytes a pixel; rgb is the three-byte-a-pixel row that
  // GetRgbRow fills.
  std::vector<std::uint8_t> line(std::size_t{width} * layout.samples), rgb(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    // libtiff may change the row it is given, so it always gets a copy.
    if (layout.indexed) {
      std::copy_n(image.GetRow(y), image.GetRowBytes(), line.begin());
    } else {
      image.GetRgbRow(y, rgb.data());
      // The colours come first in each pixel, 1 for grey or 3 for RGB, with the alpha after them.
      const unsigned colours = layout.samples - (layout.alpha ? 1 : 0);
      for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* out = line.data() + std::size_t{x} * layout.samples;
        std::copy_n(rgb.data() + 3 * std::size_t{x}, colours, out);
        if (layout.alpha) out[colours] = image.GetAlphaRow(y)[x];
      }
    }
    // Rows go in order from 0, as libtiff's scanline writing needs for strips.
    if (TIFFWriteScanline(tiff, line.data(), y, 0) < 0) return false;
  }
  // Writing the directory ends this page, so the next frame's tags start a new one.
  return TIFFWriteDirectory(tiff) != 0;
}

}  // namespace

bool EncodeTiff(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error) {
  TiffMemory memory;
  memory.output = &out;
  TiffHandle tiff = OpenTiffMemory(memory, "w");
  bool ok = tiff != nullptr;
  const int pages = static_cast<int>(frames.size());
  for (int page = 0; ok && page < pages; ++page) ok = WritePage(tiff.get(), *frames[page], page, pages);
  // Closing the handle here lets libtiff flush its last bytes into out while memory is still
  // alive, before success is reported.
  tiff.reset();
  if (!ok) {
    error = "TIFF: " + (memory.error.empty() ? std::string("cannot write with this compression") : memory.error);
    out.clear();
  }
  return ok;
}

}  // namespace imagekit
