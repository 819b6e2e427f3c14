// The conversion of a PSD file's planes, in any colour mode, to 8-bit RGB.
#include <algorithm>
#include <bit>
#include <cmath>

#include "picture/psd/psd_reader.h"

namespace picture {
namespace {

// A linear-light value as an sRGB byte; out-of-gamut values are clipped to 0 and 1.
std::uint8_t SrgbByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 1.0) return 255;
  v = v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
  return static_cast<std::uint8_t>(v * 255.0 + 0.5);
}

// A 32-bit sample: a big-endian float in linear light.
std::uint8_t FloatSampleByte(const std::uint8_t* sample) {
  const std::uint32_t bits = std::uint32_t{sample[0]} << 24 | std::uint32_t{sample[1]} << 16 |
                             std::uint32_t{sample[2]} << 8 | sample[3];
  return SrgbByte(std::bit_cast<float>(bits));
}

// The first samples of the first four planes; a plane the picture lacks reads as 0.
struct Planes {
  const std::uint8_t* plane[4] = {};
  unsigned bytesPerSample = 1;

  // The 8-bit value of channel c at pixel index i: the high byte of a 16-bit sample, a
  // 32-bit sample in sRGB.
  std::uint8_t operator()(int c, std::size_t i) const {
    if (plane[c] == nullptr) return 0;
    const std::uint8_t* sample = plane[c] + i * bytesPerSample;
    return bytesPerSample == 4 ? FloatSampleByte(sample) : sample[0];
  }
  // Channel c of an 8- or 16-bit picture at its full precision: a fraction of its range, and
  // a value in 8-bit steps.
  double Fraction(int c, std::size_t i) const { return Steps(c, i) / (bytesPerSample == 2 ? 65535.0 / 256 : 255.0); }
  double Steps(int c, std::size_t i) const {
    if (plane[c] == nullptr) return 0;
    const std::uint8_t* sample = plane[c] + i * bytesPerSample;
    return bytesPerSample == 2 ? (sample[0] * 256 + sample[1]) / 256.0 : sample[0];
  }
};

double LabCurve(double t) {
  const double cube = t * t * t;
  return cube > 216.0 / 24389.0 ? cube : (116.0 * t - 16.0) * 27.0 / 24389.0;
}

}  // namespace

template <typename PixelRule>
void PsdReader::ConvertPixels(std::vector<std::uint8_t>& rgb, PixelRule rule) const {
  const std::uint64_t plane = std::uint64_t{width_} * height_;
  Planes planes;
  planes.bytesPerSample = bytesPerSample_;
  for (std::uint32_t c = 0; c < std::min<std::uint32_t>(channels_, 4); ++c) {
    planes.plane[c] = data_.data() + c * plane * bytesPerSample_;
  }
  std::uint8_t* out = rgb.data();
  for (std::uint32_t y = 0; y < height_; ++y) {
    CheckAbort();
    const std::size_t first = std::size_t{y} * width_;
    for (std::size_t i = first; i < first + width_; ++i, out += 3) rule(planes, i, out);
  }
}

void PsdReader::ConvertToRgb() {
  const std::uint64_t plane = std::uint64_t{width_} * height_;
  // Every converter reads whole planes; the buffer always holds them.
  if (data_.size() < plane * channels_ * bytesPerSample_) throw kPsdConversionFailed;
  std::vector<std::uint8_t> rgb(plane * 3);
  switch (colourMode_) {
    case 0:
      ConvertBitmap(rgb);
      break;
    case 2:
      ConvertIndexed(rgb);
      break;
    case 4:
      ConvertPixels(rgb, [](const Planes& p, std::size_t i, std::uint8_t* out) {
        const unsigned k = p(3, i);
        for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(p(c, i) * k / 255);
      });
      break;
    case 9:
      ConvertLab(rgb);
      break;
    case 1:  // grayscale
    case 8:  // duotone
      ConvertPixels(rgb, [](const Planes& p, std::size_t i, std::uint8_t* out) { out[0] = out[1] = out[2] = p(0, i); });
      break;
    default:  // RGB and multichannel
      if (bytesPerSample_ == 1 && channels_ >= 3) {
        InterleaveRgb8(rgb);
        break;
      }
      ConvertPixels(rgb, [](const Planes& p, std::size_t i, std::uint8_t* out) {
        out[0] = p(0, i);
        out[1] = p(1, i);
        out[2] = p(2, i);
      });
      break;
  }
  data_ = std::move(rgb);
}

void PsdReader::InterleaveRgb8(std::vector<std::uint8_t>& rgb) const {
  const std::size_t plane = std::size_t{width_} * height_;
  const std::uint8_t* red = data_.data();
  const std::uint8_t* green = red + plane;
  const std::uint8_t* blue = green + plane;
  std::uint8_t* out = rgb.data();
  for (std::uint32_t y = 0; y < height_; ++y) {
    CheckAbort();
    const std::size_t first = std::size_t{y} * width_;
    for (std::size_t i = first; i < first + width_; ++i, out += 3) {
      out[0] = red[i];
      out[1] = green[i];
      out[2] = blue[i];
    }
  }
}

void PsdReader::ConvertBitmap(std::vector<std::uint8_t>& rgb) const {
  // Rows are padded to whole bytes; bytes not read count as clear bits (white).
  const std::size_t rowBytes = (std::size_t{width_} + 7) / 8;
  const std::uint64_t available = std::min<std::uint64_t>(bytesRead_, data_.size());
  std::uint8_t* out = rgb.data();
  for (std::uint32_t y = 0; y < height_; ++y) {
    CheckAbort();
    for (std::uint32_t x = 0; x < width_; ++x, out += 3) {
      const std::uint64_t at = std::uint64_t{y} * rowBytes + x / 8;
      const bool set = at < available && (data_[at] >> (7 - x % 8) & 1) != 0;
      out[0] = out[1] = out[2] = set ? 0 : 255;
    }
  }
}

void PsdReader::ConvertIndexed(std::vector<std::uint8_t>& rgb) const {
  // The colour data holds all reds, then all greens, then all blues; an index outside it is black.
  const std::size_t length = colourData_.size();
  const std::uint8_t* colours = colourData_.data();
  ConvertPixels(rgb, [length, colours](const Planes& p, std::size_t i, std::uint8_t* out) {
    const std::size_t index = p(0, i);
    const std::size_t at[3] = {index, index + length / 3, index + 2 * length / 3};
    for (int c = 0; c < 3; ++c) out[c] = index < length / 3 ? colours[at[c]] : 0;
  });
}

// Lab is relative to D50; its XYZ goes to linear sRGB through the Bradford-adapted matrix.
void PsdReader::ConvertLab(std::vector<std::uint8_t>& rgb) const {
  ConvertPixels(rgb, [](const Planes& p, std::size_t i, std::uint8_t* out) {
    const double lightness = p.Fraction(0, i) * 100.0;
    const double a = p.Steps(1, i) - 128.0;
    const double b = p.Steps(2, i) - 128.0;
    const double fy = (lightness + 16.0) / 116.0;
    const double x = LabCurve(a / 500.0 + fy) * 0.96422;
    const double y = LabCurve(fy);
    const double z = LabCurve(fy - b / 200.0) * 0.82521;
    out[0] = SrgbByte(3.1338561 * x - 1.6168667 * y - 0.4906146 * z);
    out[1] = SrgbByte(-0.9787684 * x + 1.9161415 * y + 0.0334540 * z);
    out[2] = SrgbByte(0.0719453 * x - 0.2289914 * y + 1.4052427 * z);
  });
}

}  // namespace picture
