#include "imagekit/formats/jpeg/jpeg_eighth_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imagekit/formats/jpeg/jpeg_huffman.h"
#include "imagekit/formats/jpeg/jpeg_read_checks.h"
#include "imagekit/formats/jpeg/jpeg_reduced_idct.h"
#include "imagekit/formats/jpeg/jpeg_scan_window.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

// One component's samples at one eighth: `scale` x `scale` of them per 8 x 8 block.
struct Plane {
  unsigned scale = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> samples;
};

// The frame's largest sampling factors.
std::pair<unsigned, unsigned> MaxSampling(const BaselineJpegHeader& header) {
  unsigned maxH = 1, maxV = 1;
  for (const BaselineComponent& component : header.components) {
    maxH = std::max<unsigned>(maxH, component.horizontalSampling);
    maxV = std::max<unsigned>(maxV, component.verticalSampling);
  }
  return {maxH, maxV};
}

// libjpeg scales a subsampled component up through a larger inverse DCT, as far as its
// sampling allows, rather than repeating its samples: 1 x 1 for full sampling, 2 x 2 for
// chroma at half the sampling both ways, and so on.
unsigned BlockScale(const BaselineComponent& component, unsigned maxH, unsigned maxV) {
  unsigned scale = 1;
  while (scale < 8 && maxH % (component.horizontalSampling * scale * 2) == 0 &&
         maxV % (component.verticalSampling * scale * 2) == 0) {
    scale *= 2;
  }
  return scale;
}

class EighthScanDecoder {
 public:
  EighthScanDecoder(const BaselineJpegHeader& header, ByteSpan scan) : header_(header), window_(scan) {}

  // False for tables or blocks outside what this decoder takes, and for damaged scan data.
  bool Decode(std::vector<Plane>& planes) {
    const std::size_t count = header_.components.size();
    std::tie(maxH_, maxV_) = MaxSampling(header_);
    interleaved_ = count > 1;
    const std::uint32_t mcusAcross = (header_.width + 8 * maxH_ - 1) / (8 * maxH_);
    const std::uint32_t mcusDown = (header_.height + 8 * maxV_ - 1) / (8 * maxV_);
    planes.resize(count);
    components_.resize(count);
    for (std::size_t c = 0; c < count; ++c) {
      const BaselineComponent& component = header_.components[c];
      ComponentCoding& coding = components_[c];
      coding.across = interleaved_ ? component.horizontalSampling : 1;
      coding.down = interleaved_ ? component.verticalSampling : 1;
      Plane& plane = planes[c];
      plane.scale = interleaved_ ? BlockScale(component, maxH_, maxV_) : 1;
      if (plane.scale > 2) return false;  // a 4 x 4 inverse DCT: left to libjpeg
      plane.width = mcusAcross * coding.across * plane.scale;
      plane.height = mcusDown * coding.down * plane.scale;
      plane.samples.resize(std::size_t{plane.width} * plane.height);
      if (!coding.dc.Build(header_.dcTables[component.dcTable], true)) return false;
      const HuffmanTableSpec& acTable = header_.acTables[component.acTable];
      if (plane.scale == 1 ? !coding.skipper.Build(acTable) : !coding.ac.Build(acTable)) return false;
    }
    const std::uint64_t mcus = std::uint64_t{mcusAcross} * mcusDown;
    const std::uint32_t interval = header_.restartInterval;
    for (std::uint64_t mcu = 0; mcu < mcus; ++mcu) {
      if (interval != 0 && mcu != 0 && mcu % interval == 0) {
        if (RanOut() || !window_.NextSegment()) return false;
        reader_ = JpegBitReader(window_.SegmentStart());
        for (ComponentCoding& coding : components_) coding.predictor = 0;
      }
      reader_.Rebase(window_.Ensure(reader_.Next()));
      const auto mcuX = static_cast<std::uint32_t>(mcu % mcusAcross);
      const auto mcuY = static_cast<std::uint32_t>(mcu / mcusAcross);
      for (std::size_t c = 0; c < count; ++c) {
        const ComponentCoding& coding = components_[c];
        for (unsigned v = 0; v < coding.down; ++v)
          for (unsigned h = 0; h < coding.across; ++h)
            if (!DecodeBlock(c, planes[c], mcuX * coding.across + h, mcuY * coding.down + v)) return false;
      }
      if (RanOut()) return false;  // the codes went on into the zeros after the data
    }
    return !RanOut();
  }

 private:
  struct ComponentCoding {
    unsigned across = 1, down = 1;  // blocks in an MCU
    HuffmanDecoder dc;
    AcSkipper skipper;  // for blocks that give one sample
    AcValueDecoder ac;  // for blocks that give 2 x 2
    std::int32_t predictor = 0;
  };

  bool RanOut() const { return window_.RanOut(window_.OffsetOf(reader_.Next()) * 8 - reader_.Buffered()); }

  bool DecodeBlock(std::size_t c, Plane& plane, std::uint32_t blockX, std::uint32_t blockY) {
    ComponentCoding& coding = components_[c];
    reader_.Refill();
    const std::optional<unsigned> size = coding.dc.TakeSymbol(reader_);
    if (!size) return false;
    // Wraps like libjpeg's int on damaged data instead of overflowing.
    coding.predictor = static_cast<std::int32_t>(static_cast<std::uint32_t>(coding.predictor) +
                                                 static_cast<std::uint32_t>(reader_.TakeExtended(*size)));
    const auto dc = static_cast<std::int16_t>(coding.predictor);
    const BlockQuantisers& quantisers = header_.components[c].quantisers;
    if (plane.scale == 1) {
      plane.samples[std::size_t{blockY} * plane.width + blockX] = InverseDct1x1(dc, quantisers[0]);
      return coding.skipper.SkipBlock(reader_);
    }
    BlockCoefficients coefficients{};
    coefficients[0] = dc;
    bool onlyDc = true;
    if (!TakeAcCoefficients(coding.ac, coefficients, onlyDc)) return false;
    std::uint8_t* out = &plane.samples[std::size_t{blockY} * 2 * plane.width + blockX * 2];
    if (onlyDc) {
      // What the 2 x 2 sums come to without AC terms.
      out[0] = out[1] = out[plane.width] = out[plane.width + 1] = InverseDct1x1(dc, quantisers[0]);
    } else {
      InverseDct2x2(coefficients, quantisers, out, plane.width);
    }
    return true;
  }

  // Positions past 63 land on 63, as in libjpeg.
  bool TakeAcCoefficients(const AcValueDecoder& ac, BlockCoefficients& coefficients, bool& onlyDc) {
    for (unsigned position = 1; position < 64; ++position) {
      reader_.Refill();
      const std::optional<AcValueDecoder::Coefficient> coefficient = ac.Take(reader_);
      if (!coefficient) return false;
      const unsigned run = coefficient->symbol >> 4;
      if ((coefficient->symbol & 15) == 0) {
        if (run != 15) break;
        position += 15;
        continue;
      }
      position += run;
      coefficients[kZigzagToNatural[std::min(position, 63u)]] = static_cast<std::int16_t>(coefficient->value);
      onlyDc = false;
    }
    return true;
  }

  const BaselineJpegHeader& header_;
  JpegScanWindow window_;
  JpegBitReader reader_{window_.SegmentStart()};
  std::vector<ComponentCoding> components_;
  unsigned maxH_ = 1, maxV_ = 1;
  bool interleaved_ = false;
};

std::uint8_t ClampSample(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// libjpeg's YCbCr to RGB conversion, in 16-bit fixed point.
void YCbCrToRgb(int y, int cb, int cr, std::uint8_t* rgb) {
  constexpr int kHalf = 1 << 15;
  constexpr auto fix = [](double x) { return static_cast<int>(x * 65536 + 0.5); };
  cb -= 128;
  cr -= 128;
  rgb[0] = ClampSample(y + ((fix(1.40200) * cr + kHalf) >> 16));
  rgb[1] = ClampSample(y + ((-fix(0.34414) * cb + kHalf - fix(0.71414) * cr) >> 16));
  rgb[2] = ClampSample(y + ((fix(1.77200) * cb + kHalf) >> 16));
}

// Each component's samples cover the pixels in proportion to its sampling; a component
// with fewer repeats each sample, as libjpeg does at this scale.
void FillImage(const BaselineJpegHeader& header, const std::vector<Plane>& planes, CxImage& image) {
  const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
  if (planes.size() == 1) {
    for (std::uint32_t y = 0; y < height; ++y)
      std::memcpy(image.GetRow(y), &planes[0].samples[std::size_t{y} * planes[0].width], width);
    return;
  }
  const auto [maxH, maxV] = MaxSampling(header);
  std::vector<std::uint32_t> columns(std::size_t{width} * 3);
  for (std::uint32_t x = 0; x < width; ++x)
    for (std::size_t c = 0; c < 3; ++c)
      columns[x * 3 + c] = x * header.components[c].horizontalSampling * planes[c].scale / maxH;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* rows[3];
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint32_t row = y * header.components[c].verticalSampling * planes[c].scale / maxV;
      rows[c] = &planes[c].samples[std::size_t{row} * planes[c].width];
    }
    std::uint8_t* out = image.GetRow(y);
    for (std::uint32_t x = 0; x < width; ++x, out += 3)
      YCbCrToRgb(rows[0][columns[x * 3]], rows[1][columns[x * 3 + 1]], rows[2][columns[x * 3 + 2]], out);
  }
}

}  // namespace

bool DecodeJpegAtEighth(ByteSpan data, CxImage& image) {
  BaselineJpegHeader header;
  std::string refused;
  if (!ReadBaselineJpegHeader(data, header) || !CheckImageSize(header.width, header.height, refused)) return false;
  std::vector<Plane> planes;
  if (!EighthScanDecoder(header, data.subspan(header.scanStart)).Decode(planes)) return false;
  const bool grey = header.components.size() == 1;
  if (!image.Create((header.width + 7) / 8, (header.height + 7) / 8, grey ? 8 : 24)) return false;
  FillImage(header, planes, image);
  image.SetExifOrientation(header.exifOrientation);
  image.SetXDPI(JpegDensityToDpi(header.densityUnit, header.xDensity));
  image.SetYDPI(JpegDensityToDpi(header.densityUnit, header.yDensity));
  return true;
}

}  // namespace imagekit
