#include "imagekit/formats/jpeg/jpeg_eighth_decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imagekit/formats/jpeg/jpeg_huffman.h"
#include "imagekit/formats/jpeg/jpeg_read_checks.h"
#include "imagekit/formats/jpeg/jpeg_reduced_idct.h"
#include "imagekit/formats/jpeg/jpeg_scan_window.h"
#include "imagekit/image_limits.h"
#include "platform/regular_file.h"

namespace imagekit {
namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr std::size_t kFirstHeadBytes = 64;  // small inputs still take the head's second read
#else
constexpr std::size_t kFirstHeadBytes = 64 * 1024;
#endif
constexpr std::size_t kMaxHeadBytes = 4 * 1024 * 1024;

// One component's samples at one eighth: `scale` x `scale` of them per 8 x 8 block.
struct Plane {
  unsigned scale = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> samples;
};

// The frame's largest sampling factors.
std::pair<unsigned, unsigned> MaxSampling(const JpegFirstScanHeader& header) {
  unsigned maxH = 1, maxV = 1;
  for (const ScanComponent& component : header.components) {
    maxH = std::max<unsigned>(maxH, component.horizontalSampling);
    maxV = std::max<unsigned>(maxV, component.verticalSampling);
  }
  return {maxH, maxV};
}

// libjpeg scales a subsampled component up through a larger inverse DCT, as far as its
// sampling allows, rather than repeating its samples: 1 x 1 for full sampling, 2 x 2 for
// chroma at half the sampling both ways, and so on.
unsigned BlockScale(const ScanComponent& component, unsigned maxH, unsigned maxV) {
  unsigned scale = 1;
  while (scale < 8 && maxH % (component.horizontalSampling * scale * 2) == 0 &&
         maxV % (component.verticalSampling * scale * 2) == 0) {
    scale *= 2;
  }
  return scale;
}

class EighthScanDecoder {
 public:
  EighthScanDecoder(const JpegFirstScanHeader& header, ByteSpan scan, JpegScanWindow::ReadMore readMore,
                    EighthChroma chroma)
      : header_(header), window_(scan, std::move(readMore)), chroma_(chroma) {}

  // False for tables or blocks outside what this decoder takes, and for damaged scan data.
  bool Decode(std::vector<Plane>& planes) {
    const std::size_t count = header_.components.size();
    // A scan of one component has one block per MCU, whatever sampling it declares.
    const bool interleaved = count > 1;
    const auto [maxH, maxV] = interleaved ? MaxSampling(header_) : std::pair{1u, 1u};
    const std::uint32_t mcusAcross = (header_.width + 8 * maxH - 1) / (8 * maxH);
    const std::uint32_t mcusDown = (header_.height + 8 * maxV - 1) / (8 * maxV);
    planes.resize(count);
    components_.resize(count);
    for (std::size_t c = 0; c < count; ++c) {
      const ScanComponent& component = header_.components[c];
      ComponentCoding& coding = components_[c];
      coding.across = interleaved ? component.horizontalSampling : 1;
      coding.down = interleaved ? component.verticalSampling : 1;
      Plane& plane = planes[c];
      plane.scale = interleaved && chroma_ == EighthChroma::kAsLibjpeg ? BlockScale(component, maxH, maxV) : 1;
      if (plane.scale > 2) return false;  // a 4 x 4 inverse DCT: left to libjpeg
      plane.width = mcusAcross * coding.across * plane.scale;
      plane.height = mcusDown * coding.down * plane.scale;
      plane.samples.resize(std::size_t{plane.width} * plane.height);
      coding.dc = Built(dcDecoders_, component.dcTable, header_.dcTables, true);
      if (coding.dc == nullptr) return false;
      if (header_.progressive) continue;  // DC coefficients alone
      if (plane.scale == 1) coding.skipper = Built(skippers_, component.acTable, header_.acTables);
      else coding.ac = Built(acDecoders_, component.acTable, header_.acTables, false);
      if (coding.skipper == nullptr && coding.ac == nullptr) return false;
    }
    const std::uint32_t interval = header_.restartInterval;
    std::uint32_t untilRestart = interval;
    for (std::uint32_t mcuY = 0; mcuY < mcusDown; ++mcuY) {
      for (std::uint32_t mcuX = 0; mcuX < mcusAcross; ++mcuX) {
        if (interval != 0 && untilRestart-- == 0) {
          if (RanOut() || !window_.NextSegment()) return false;
          reader_ = JpegBitReader(window_.SegmentStart());
          for (ComponentCoding& coding : components_) coding.predictor = 0;
          untilRestart = interval - 1;
        }
        reader_.Rebase(window_.Ensure(reader_.Next()));
        for (std::size_t c = 0; c < count; ++c) {
          const ComponentCoding& coding = components_[c];
          for (unsigned v = 0; v < coding.down; ++v)
            for (unsigned h = 0; h < coding.across; ++h)
              if (!DecodeBlock(c, planes[c], mcuX * coding.across + h, mcuY * coding.down + v)) return false;
        }
        if (RanOut()) return false;  // the codes went on into the zeros after the data
      }
    }
    return !RanOut();
  }

 private:
  struct ComponentCoding {
    unsigned across = 1, down = 1;  // blocks in an MCU
    const CoefficientDecoder* dc = nullptr;
    const AcSkipper* skipper = nullptr;      // for blocks that give one sample
    const CoefficientDecoder* ac = nullptr;  // for blocks that give 2 x 2
    std::int32_t predictor = 0;
  };
  template <typename Decoder>
  using ByTable = std::array<std::unique_ptr<Decoder>, 4>;

  // The decoder of a table, built the first time a component asks for it; null when the
  // table is malformed.
  template <typename Decoder, typename... Options>
  static const Decoder* Built(ByTable<Decoder>& decoders, unsigned table, const std::array<HuffmanTableSpec, 4>& specs,
                              Options... options) {
    if (decoders[table] == nullptr) {
      auto decoder = std::make_unique<Decoder>();
      if (!decoder->Build(specs[table], options...)) return nullptr;
      decoders[table] = std::move(decoder);
    }
    return decoders[table].get();
  }

  bool RanOut() const { return window_.RanOut(window_.OffsetOf(reader_.Next()) * 8 - reader_.Buffered()); }

  bool DecodeBlock(std::size_t c, Plane& plane, std::uint32_t blockX, std::uint32_t blockY) {
    ComponentCoding& coding = components_[c];
    reader_.Refill();
    const std::optional<CoefficientDecoder::Coefficient> difference = coding.dc->Take(reader_);
    if (!difference) return false;
    // Wraps like libjpeg's int on damaged data instead of overflowing.
    coding.predictor = static_cast<std::int32_t>(static_cast<std::uint32_t>(coding.predictor) +
                                                 static_cast<std::uint32_t>(difference->value));
    // A progressive file's first DC bits stand for the coefficient's high bits.
    const auto dc = static_cast<std::int16_t>(static_cast<std::uint32_t>(coding.predictor) << header_.dcShift);
    const BlockQuantisers& quantisers = header_.components[c].quantisers;
    if (plane.scale == 1) {
      plane.samples[std::size_t{blockY} * plane.width + blockX] = InverseDct1x1(dc, quantisers[0]);
      return header_.progressive || coding.skipper->SkipBlock(reader_);
    }
    BlockCoefficients coefficients{};
    coefficients[0] = dc;
    bool onlyDc = true;
    if (!TakeAcCoefficients(*coding.ac, coefficients, onlyDc)) return false;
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
  bool TakeAcCoefficients(const CoefficientDecoder& ac, BlockCoefficients& coefficients, bool& onlyDc) {
    for (unsigned position = 1; position < 64; ++position) {
      reader_.Refill();
      const std::optional<CoefficientDecoder::Coefficient> coefficient = ac.Take(reader_);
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

  const JpegFirstScanHeader& header_;
  JpegScanWindow window_;
  EighthChroma chroma_;
  JpegBitReader reader_{window_.SegmentStart()};
  std::vector<ComponentCoding> components_;
  ByTable<CoefficientDecoder> dcDecoders_;
  ByTable<AcSkipper> skippers_;
  ByTable<CoefficientDecoder> acDecoders_;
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
void FillImage(const JpegFirstScanHeader& header, const std::vector<Plane>& planes, CxImage& image) {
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

// The picture from a header read whole and its scan's first bytes (and a reader of the rest).
bool DecodeScan(const JpegFirstScanHeader& header, ByteSpan scan, JpegScanWindow::ReadMore readMore,
                EighthChroma chroma, CxImage& image) {
  // A progressive file's DC coefficients give block means, never libjpeg's own chroma.
  if (header.progressive && chroma == EighthChroma::kAsLibjpeg) return false;
  std::string refused;
  if (!CheckImageSize(header.width, header.height, refused)) return false;
  std::vector<Plane> planes;
  if (!EighthScanDecoder(header, scan, std::move(readMore), chroma).Decode(planes)) return false;
  const bool grey = header.components.size() == 1;
  if (!image.Create((header.width + 7) / 8, (header.height + 7) / 8, grey ? 8 : 24)) return false;
  FillImage(header, planes, image);
  image.SetExifOrientation(header.exifOrientation);
  image.SetXDPI(JpegDensityToDpi(header.densityUnit, header.xDensity));
  image.SetYDPI(JpegDensityToDpi(header.densityUnit, header.yDensity));
  return true;
}

std::size_t ReadSome(int fd, std::uint8_t* into, std::size_t room) {
  for (;;) {
    const ssize_t got = ::read(fd, into, room);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

// Reads up to `bytes` of the file's start into `head` (which holds its first head.size()).
void ReadHead(int fd, std::size_t bytes, std::vector<std::uint8_t>& head) {
  std::size_t have = head.size();
  head.resize(bytes);
  while (have < bytes) {
    const std::size_t got = ReadSome(fd, head.data() + have, bytes - have);
    if (got == 0) break;
    have += got;
  }
  head.resize(have);
}

}  // namespace

bool DecodeJpegAtEighth(ByteSpan data, CxImage& image, EighthChroma chroma) {
  JpegFirstScanHeader header;
  return ReadJpegFirstScanHeader(data, header) == HeaderReading::kReady &&
         DecodeScan(header, data.subspan(header.scanStart), {}, chroma, image);
}

bool DecodeJpegFileAtEighth(const std::filesystem::path& path, CxImage& image, EighthChroma chroma) {
  std::optional<platform::RegularFile> file = platform::OpenRegularFile(path);
  if (!file) return false;
  const int fd = file->fd.Get();
  std::vector<std::uint8_t> head;
  JpegFirstScanHeader header;
  // The segments before the scan (EXIF, colour profiles, previews) are mostly short.
  for (std::size_t want = kFirstHeadBytes;; want *= 4) {
    ReadHead(fd, want, head);
    const HeaderReading reading = ReadJpegFirstScanHeader(head, header);
    if (reading == HeaderReading::kReady) break;
    if (reading == HeaderReading::kNotTaken || head.size() < want || want >= kMaxHeadBytes) return false;
  }
  const auto readMore = [fd](std::uint8_t* into, std::size_t room) { return ReadSome(fd, into, room); };
  return DecodeScan(header, ByteSpan(head).subspan(header.scanStart), readMore, chroma, image);
}

}  // namespace imagekit
