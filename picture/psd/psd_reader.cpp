/*
 * Reads a PSD image from a file or a memory buffer entirely inside the constructor, which stores
 * the outcome code in openResult_. Open reads the 26-byte header, lets ValidateHeader repair an
 * unknown colour mode, channel count or depth, and allocates a zeroed pixel buffer. It then walks
 * the three length-prefixed sections, keeping the colour data and handing a non-empty layer
 * section to ReadLayerInfo. Finally it reads the planes raw or PackBits-compressed and hands them
 * to ConvertToRgb. The plane readers share data_ and bytesRead_, the write offset into data_. An
 * abort arrives as kPsdAborted thrown by CheckAbort and caught in Open's try blocks.
 */
#include "picture/psd/psd_reader.h"

#include <algorithm>
#include <new>
#include <string>

#include "imagekit/image_limits.h"

namespace picture {
namespace {

constexpr std::uint32_t kHeaderBytes = 26;
constexpr std::uint32_t kMaxSide = 30000;
constexpr std::uint16_t kMaxChannels = 24;

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Accepts 0 to 4, 7, 8 and 9; ValidateHeader replaces any other mode with 3.
bool KnownColourMode(std::uint16_t mode) {
  return mode <= 4 || mode == 7 || mode == 8 || mode == 9;
}

// The channel count a colour mode stands for when the header's is unusable.
std::uint16_t DefaultChannels(std::uint16_t mode) {
  switch (mode) {
    case 1:
    case 2:
    case 8:
      return 1;
    case 4:
      return 4;
    default:
      return 3;
  }
}

}  // namespace

PsdReader::PsdReader(const std::filesystem::path& path, const std::atomic<bool>* abortFlag)
    : source_(std::make_unique<PsdSource>(path)), abortFlag_(abortFlag) {
  // An unopenable file throws here, before Open runs; the buffer constructor has no such check and
  // reports only through openResult_.
  if (!source_->IsOpen()) throw kPsdReadFailed;
  openResult_ = Open();
}

PsdReader::PsdReader(std::span<const std::uint8_t> bytes, const std::atomic<bool>* abortFlag)
    : source_(std::make_unique<PsdSource>(bytes)), abortFlag_(abortFlag) {
  openResult_ = Open();
}

PsdReader::~PsdReader() = default;

void PsdReader::CheckAbort() const {
  // The load is relaxed, so a flag set by another thread is noticed at the next poll. The thrown
  // int unwinds to Open's catch-all, which returns kPsdReadFailed.
  if (abortFlag_ != nullptr && abortFlag_->load(std::memory_order_relaxed)) throw kPsdAborted;
}

int PsdReader::Open() {
  std::uint8_t header[kHeaderBytes];
  if (!source_->Seek(0) || !source_->ReadAll(header, kHeaderBytes)) return kPsdTruncated;
  channelsInHeader_ = Be16(header + 12);
  rowsInHeader_ = Be32(header + 14);
  columnsInHeader_ = Be32(header + 18);
  depth_ = Be16(header + 22);
  colourMode_ = Be16(header + 24);
  // A corrected header (ValidateHeader returning 0) still goes on; only an oversized side stops
  // here.
  if (ValidateHeader() < 0) return kPsdReadFailed;

  width_ = columnsInHeader_;
  height_ = rowsInHeader_;
  channels_ = channelsInHeader_;
  bytesPerSample_ = depth_ == 32 ? 4 : depth_ == 16 ? 2 : 1;
  std::string sizeError;
  if (!imagekit::CheckImageSize(width_, height_, sizeError)) return kPsdReadFailed;
  dataSize_ = channels_ * PlaneBytes(width_, height_);
  try {
    // The converters read a byte or more a sample whatever the depth.
    data_.assign(std::uint64_t{channels_} * height_ * width_ * bytesPerSample_, 0);
  } catch (const std::bad_alloc&) {
    return kPsdReadFailed;
  }

  for (int section = 0; section < 3; ++section) {
    std::uint32_t length = 0;
    if (!source_->ReadU32(length)) return kPsdTruncated;
    sectionLengths_[section] = length;
    // A section longer than the whole source cannot be present; this also bounds the colour-data
    // allocation below.
    if (length > source_->Size()) return kPsdTruncated;
    if (section == 0 && length != 0) {
      try {
        colourData_.resize(length);
      } catch (const std::bad_alloc&) {
        return kPsdReadFailed;
      }
      if (!source_->ReadAll(colourData_.data(), length)) return kPsdTruncated;
    } else if (section == 2 && length != 0) {
      // A layer section that fails to parse just drops the layer count. The break skips the Skip
      // below, leaving the position where ReadLayerInfo left it.
      if (!ReadLayerInfo(length)) layerCount_ = 0;
      break;
    } else if (!source_->Skip(length)) {
      return kPsdTruncated;
    }
  }

  if (!source_->ReadU16(compression_)) return kPsdTruncated;
  if (compression_ > 1) return kPsdFormatError;
  try {
    // What the reading leaves out stays zero; only an abort or a failed allocation ends here.
    pixelsWhole_ = compression_ == 0 ? ReadRawData() : ReadRleData(std::uint64_t{channels_} * height_, dataSize_);
  } catch (...) {
    return kPsdReadFailed;
  }
  try {
    ConvertToRgb();
  } catch (...) {
    return kPsdConversionFailed;
  }
  converted_ = true;
  return kPsdSuccess;
}

int PsdReader::ValidateHeader() {
  int answer = 1;
  if (!KnownColourMode(colourMode_)) {
    colourMode_ = 3;
    answer = 0;
  }
  if (channelsInHeader_ == 0 || channelsInHeader_ > kMaxChannels) {
    channelsInHeader_ = DefaultChannels(colourMode_);
    answer = 0;
  }
  if (columnsInHeader_ >= kMaxSide || rowsInHeader_ >= kMaxSide) return -1;
  if (depth_ != 1 && depth_ != 8 && depth_ != 16 && depth_ != 32) {
    depth_ = 8;
    answer = 0;
  }
  return answer;
}

std::uint64_t PsdReader::PlaneBytes(std::uint64_t width, std::uint64_t height) const {
  // At depth 1 each row is padded to whole bytes: width 10, height 2 gives (10+7)/8 x 2 = 4 bytes,
  // against 20 at depth 8.
  return depth_ == 1 ? (width + 7) / 8 * height : width * height * bytesPerSample_;
}

bool PsdReader::ReadRawData() {
  // Large files are read in pieces so that an abort is noticed between them.
  constexpr std::size_t kPiece = std::size_t{1} << 24;
  bytesRead_ = 0;
  // bytesRead_ ends at the count actually copied. On a short read the rest of data_ keeps its
  // zeros, and false marks the pixels not whole.
  while (bytesRead_ < dataSize_) {
    CheckAbort();
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, dataSize_ - bytesRead_));
    const std::size_t got = source_->Read(data_.data() + bytesRead_, want);
    bytesRead_ += got;
    if (got < want) return false;
  }
  return true;
}

bool PsdReader::ReadRleData(std::uint64_t rowCount, std::uint64_t end) {
  // The table of row byte counts comes first: two bytes a row.
  if (rowCount * 2 > source_->Size() - source_->Position()) return false;
  std::vector<std::uint8_t> table(static_cast<std::size_t>(rowCount * 2));
  if (!source_->ReadAll(table.data(), table.size())) return false;
  std::uint16_t longest = 0;
  for (std::size_t i = 0; i < rowCount; ++i) longest = std::max(longest, Be16(&table[i * 2]));
  std::vector<std::uint8_t> row(longest);
  bool whole = true;
  for (std::size_t i = 0; i < rowCount; ++i) {
    const std::uint16_t count = Be16(&table[i * 2]);
    // A row that cannot be read whole is left out.
    if (!source_->ReadAll(row.data(), count)) {
      whole = false;
      continue;
    }
    // Rows decode back to back into data_, each continuing at bytesRead_ where the previous one
    // stopped; a damaged run ends the whole reading.
    if (!DecodePackBitsRow(std::span<const std::uint8_t>(row.data(), count), end)) return false;
  }
  return whole;
}

bool PsdReader::DecodePackBitsRow(std::span<const std::uint8_t> row, std::uint64_t end) {
  std::size_t at = 0;
  while (at < row.size()) {
    CheckAbort();
    // A run past the planes' end is damage; a row may still end in a no-op 128 there.
    const std::uint8_t header = row[at++];
    std::uint8_t* out = data_.data() + bytesRead_;
    if (header < 128) {
      // A literal run takes only bytes of its own row.
      const std::size_t length = header + 1u;
      if (length > row.size() - at) break;
      if (length > end - bytesRead_) return false;
      std::copy_n(row.data() + at, length, out);
      at += length;
      bytesRead_ += length;
    } else {
      // Header 253 repeats the next byte 4 times (257 - 253), while a header of 2 in the literal
      // branch copies 3 bytes.
      const std::size_t length = 257u - header;
      if (at >= row.size()) break;
      if (length > end - bytesRead_) return false;
      std::fill_n(out, length, row[at++]);
      bytesRead_ += length;
    }
  }
  return true;
}

}  // namespace picture
