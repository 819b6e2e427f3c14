#include "imagekit/ops/streamed_resample.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "imagekit/image_limits.h"
#include "imagekit/ops/filter_rows.h"

namespace imagekit {
namespace {

// Filtered source rows, one slot per vertical tap, keyed by source row.
struct FilteredRing {
  std::size_t rowValues = 0;
  std::vector<float> values;
  std::vector<std::int64_t> sourceRow;

  FilteredRing(std::size_t slots, std::size_t values_per_row)
      : rowValues(values_per_row), values(slots * values_per_row),
        sourceRow(slots, std::numeric_limits<std::int64_t>::min()) {}
  float* Slot(std::int64_t row) { return values.data() + static_cast<std::size_t>(row) % sourceRow.size() * rowValues; }
};

template <unsigned C, bool Weighted>
bool Run(RowSource& source, const ColumnTaps& columns, const AxisWeights& rows, CxImage& image) {
  constexpr unsigned kValues = kValuesPerPixel<C, Weighted>;
  const std::uint32_t width = image.GetWidth();
  const auto lastSourceRow = static_cast<std::int64_t>(source.Height()) - 1;
  FilteredRing ring(std::max<std::size_t>(rows.taps, 1), std::size_t{width} * kValues);
  std::vector<std::uint8_t> colour(std::size_t{source.Width()} * C);
  std::vector<std::uint8_t> alpha(Weighted ? source.Width() : 0);
  std::vector<float> sum(ring.rowValues);
  const float outside[kValues] = {};  // edges repeat: no tap falls outside
  std::int64_t nextRow = 0;
  auto readThrough = [&](std::int64_t last) {
    for (; nextRow <= last; ++nextRow) {
      if (!source.ReadRow(colour.data(), Weighted ? alpha.data() : nullptr)) return false;
      FilterRow<C, Weighted>(colour.data(), alpha.data(), columns, outside, ring.Slot(nextRow), width);
    }
    return true;
  };
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    const std::int64_t first = rows.first[y];
    if (!readThrough(std::clamp<std::int64_t>(first + static_cast<std::int64_t>(rows.taps) - 1, 0, lastSourceRow))) {
      return false;
    }
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::size_t k = 0; k < rows.taps; ++k) {
      const float w = rows.weights[y * rows.taps + k];
      if (w == 0.0f) continue;
      const float* filtered = ring.Slot(std::clamp<std::int64_t>(first + static_cast<std::int64_t>(k), 0, lastSourceRow));
      for (std::size_t j = 0; j < ring.rowValues; ++j) sum[j] += w * filtered[j];
    }
    StoreRow<C, Weighted>(sum.data(), width, image.GetRow(y), Weighted ? image.GetAlphaRow(y) : nullptr);
  }
  // The rows below the last one used are read too, so that a damaged end is still noticed.
  for (; nextRow <= lastSourceRow; ++nextRow) {
    if (!source.ReadRow(colour.data(), Weighted ? alpha.data() : nullptr)) return false;
  }
  return true;
}

// Same size: the rows as they come, as Resample2 leaves such a picture.
bool CopyRows(RowSource& source, CxImage& image) {
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    if (!source.ReadRow(image.GetRow(y), image.AlphaIsValid() ? image.GetAlphaRow(y) : nullptr)) return false;
  }
  return true;
}

bool Fail(CxImage& image, std::string error) {
  image.Destroy();
  image.SetLastError(std::move(error));
  return false;
}

bool TakeInfo(const RowSource& source, CxImage& image) {
  const RowPictureInfo& info = source.Info();
  image.SetType(info.type);
  image.SetXDPI(info.xDpi);
  image.SetYDPI(info.yDpi);
  image.SetExifOrientation(info.exifOrientation);
  image.SetNumFrames(1);
  image.SetLastError({});
  return true;
}

}  // namespace

bool ResampleRows(RowSource& source, std::uint32_t width, std::uint32_t height, int method, bool disableAveraging,
                  CxImage& image) {
  std::string error;
  if (!CheckImageSize(width, height, error)) return Fail(image, "Resample: " + error);
  if (!IsInterpolationMethod(method) || method == kInterpolationNearest || source.Width() == 0 ||
      source.Height() == 0) {
    return Fail(image, "Resample: the rows cannot be resampled as they come");
  }
  const bool grey = source.Channels() == 1;
  if (!image.Create(width, height, grey ? 8 : 24)) return Fail(image, image.GetLastError());
  if (source.HasAlpha()) image.AlphaCreate();
  if (width == source.Width() && height == source.Height()) {
    if (!CopyRows(source, image)) return Fail(image, source.Error());
    return TakeInfo(source, image);
  }
  const auto kernel = static_cast<InterpolationMethod>(method);
  const ColumnTaps columns = MapColumns(ComputeAxisWeights(kernel, source.Width(), width, !disableAveraging),
                                        source.Width(), kOverflowRepeat);
  const AxisWeights rows = ComputeAxisWeights(kernel, source.Height(), height, !disableAveraging);
  const bool done = grey ? (source.HasAlpha() ? Run<1, true>(source, columns, rows, image)
                                              : Run<1, false>(source, columns, rows, image))
                         : (source.HasAlpha() ? Run<3, true>(source, columns, rows, image)
                                              : Run<3, false>(source, columns, rows, image));
  if (!done) return Fail(image, source.Error());
  return TakeInfo(source, image);
}

}  // namespace imagekit
