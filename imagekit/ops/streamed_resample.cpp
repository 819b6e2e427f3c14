#include "imagekit/ops/streamed_resample.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "imagekit/image_limits.h"
#include "imagekit/ops/filter_rows.h"

namespace imagekit {
namespace {

// The output rows whose kernels reach the source row being read, oldest first, each with
// its running vertical sum; finished rows are stored and their sums reused.
class OpenRows {
 public:
  explicit OpenRows(std::size_t rowValues) : rowValues_(rowValues) {}
  std::uint32_t done() const { return done_; }
  std::uint32_t opened() const { return done_ + static_cast<std::uint32_t>(sums_.size()); }
  float* Sum(std::uint32_t y) { return sums_[y - done_].data(); }
  void Open() {
    if (spare_.empty()) {
      sums_.emplace_back(rowValues_, 0.0f);
    } else {
      sums_.push_back(std::move(spare_.back()));
      spare_.pop_back();
      std::fill(sums_.back().begin(), sums_.back().end(), 0.0f);
    }
  }
  // Hands the oldest row's sum to `store` and closes it.
  template <typename Store>
  void Close(Store store) {
    store(sums_.front().data());
    spare_.push_back(std::move(sums_.front()));
    sums_.pop_front();
    ++done_;
  }

 private:
  std::size_t rowValues_;
  std::uint32_t done_ = 0;
  std::deque<std::vector<float>> sums_;
  std::vector<std::vector<float>> spare_;
};

// Each source row is filtered once, as it arrives, and added to every output row whose
// kernel takes it, in the order of the kernel's taps: the sums Resample2 forms.
template <unsigned C, bool Weighted>
bool Run(RowSource& source, const ColumnTaps& columns, const AxisWeights& rows, CxImage& image) {
  constexpr unsigned kValues = kValuesPerPixel<C, Weighted>;
  const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
  const auto last = static_cast<std::int64_t>(source.Height()) - 1;
  const auto taps = static_cast<std::int64_t>(rows.taps);
  const auto firstRow = [&](std::uint32_t y) { return std::clamp<std::int64_t>(rows.first[y], 0, last); };
  const auto lastRow = [&](std::uint32_t y) { return std::clamp<std::int64_t>(rows.first[y] + taps - 1, 0, last); };
  std::vector<std::uint8_t> colour(std::size_t{source.Width()} * C);
  std::vector<std::uint8_t> alpha(Weighted ? source.Width() : 0);
  const std::size_t rowValues = std::size_t{width} * kValues;
  std::vector<float> filtered(rowValues);
  const float outside[kValues] = {};  // edges repeat: no tap falls outside
  OpenRows open(rowValues);
  for (std::int64_t r = 0; r <= last; ++r) {
    if (!source.ReadRow(colour.data(), Weighted ? alpha.data() : nullptr)) return false;
    while (open.opened() < height && firstRow(open.opened()) <= r) open.Open();
    if (open.done() == open.opened()) continue;  // no kernel takes this row
    FilterRow<C, Weighted>(colour.data(), alpha.data(), columns, outside, filtered.data(), width);
    for (std::uint32_t y = open.done(); y < open.opened(); ++y) {
      // The taps that land on row r: one inside, all those beyond an edge at the edge row.
      const std::int64_t first = rows.first[y];
      const std::int64_t from = std::max<std::int64_t>(r == 0 ? 0 : r - first, 0);
      const std::int64_t to = std::min<std::int64_t>(r == last ? taps - 1 : r - first, taps - 1);
      float* sum = open.Sum(y);
      for (std::int64_t k = from; k <= to; ++k) {
        const float w = rows.weights[std::size_t{y} * rows.taps + static_cast<std::size_t>(k)];
        if (w == 0.0f) continue;
        for (std::size_t j = 0; j < rowValues; ++j) sum[j] += w * filtered[j];
      }
    }
    while (open.done() < open.opened() && lastRow(open.done()) <= r) {
      const std::uint32_t y = open.done();
      open.Close([&](const float* sum) {
        StoreRow<C, Weighted>(sum, width, image.GetRow(y), Weighted ? image.GetAlphaRow(y) : nullptr);
      });
    }
  }
  return open.done() == height;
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
