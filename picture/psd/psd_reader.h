// Reads a Photoshop document's composite picture (or one layer's pixels) as 8-bit RGB.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "picture/psd/psd_source.h"

namespace picture {

// Codes thrown inside the reader and returned by PsdReader::Open.
enum RECOVER_RESULT : int {
  kPsdSuccess = 0,
  kPsdAborted = -2,          // thrown on an abort, never returned
  kPsdConversionFailed = -3,
  kPsdReadFailed = -4,       // too large, allocation failed, or stopped by an abort
  kPsdFormatError = -5,      // an unknown compression
  kPsdTruncated = -6,        // the file ends before a part it announces
};

struct PsdChannelInfo {
  std::int16_t id = 0;  // 0, 1, 2...: colour channels; negative: masks and transparency
  std::uint32_t length = 0;
};

struct PsdLayerRecord {
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::uint16_t channelCount = 0;
  std::vector<PsdChannelInfo> channels;
  std::array<std::uint8_t, 16> blendAndFlags{};  // blend signature and key, opacity to extra length
};

class PsdReader {
 public:
  // Opens, reads and converts the file; throws kPsdReadFailed when it cannot be opened.
  // The reader polls abortFlag (when given) and stops with kPsdAborted once it is set.
  explicit PsdReader(const std::filesystem::path& path, const std::atomic<bool>* abortFlag = nullptr);
  // The same over bytes in memory, which must outlive the reader.
  explicit PsdReader(std::span<const std::uint8_t> bytes, const std::atomic<bool>* abortFlag = nullptr);
  PsdReader(std::vector<std::uint8_t>&&, const std::atomic<bool>* = nullptr) = delete;
  PsdReader(const PsdReader&) = delete;
  PsdReader& operator=(const PsdReader&) = delete;
  ~PsdReader();

  // The code of the reading that construction ran.
  int GetOpenResult() const { return openResult_; }
  // True once a full reading ended in a converted RGB picture; only then do the pixels count.
  bool IsConverted() const { return converted_; }
  // Whether every plane's bytes were in the file and decoded without damage; a conversion
  // that went through without them holds zeros for what was missing.
  bool PixelsWhole() const { return pixelsWhole_; }

  std::uint32_t GetWidth() const { return width_; }
  std::uint32_t GetHeight() const { return height_; }
  // Width x height x 3 bytes (red, green, blue; rows top first) once converted.
  const std::uint8_t* GetData() const { return data_.data(); }
  std::uint64_t GetDataSize() const { return data_.size(); }
  // Hands the converted pixels over; the reader holds none afterwards.
  std::vector<std::uint8_t> TakeData() { return std::move(data_); }
  int GetLayerCount() const { return layerCount_; }
  std::uint16_t GetColourMode() const { return colourMode_; }

  // Replaces the composite by layer `index`'s own pixels: 1, 0 on failure, -1 when the
  // conversion failed.
  int ReadLayerImage(int index);

 private:
  int Open();
  // 1 valid, 0 corrected, -1 too large.
  int ValidateHeader();
  bool ReadLayerInfo(std::uint32_t sectionLength);
  bool ReadLayerRecord(PsdLayerRecord& record, std::uint32_t sectionLength);
  bool ReadRawData();
  // Bytes of one stored plane: rows of bits padded to whole bytes at depth 1, whole samples else.
  std::uint64_t PlaneBytes(std::uint64_t width, std::uint64_t height) const;
  // Decodes rowCount PackBits rows (their byte counts first) into data_ from bytesRead_ up to
  // end; false when a row is missing or damaged.
  bool ReadRleData(std::uint64_t rowCount, std::uint64_t end);
  bool DecodePackBitsRow(std::span<const std::uint8_t> row, std::uint64_t end);
  void CheckAbort() const;

  void ConvertToRgb();
  void ConvertBitmap(std::vector<std::uint8_t>& rgb) const;
  void InterleaveRgb8(std::vector<std::uint8_t>& rgb) const;
  void ConvertIndexed(std::vector<std::uint8_t>& rgb) const;
  void ConvertLab(std::vector<std::uint8_t>& rgb) const;
  template <typename PixelRule>
  void ConvertPixels(std::vector<std::uint8_t>& rgb, PixelRule rule) const;

  std::unique_ptr<PsdSource> source_;
  const std::atomic<bool>* abortFlag_;
  int openResult_ = kPsdReadFailed;
  bool converted_ = false;
  bool pixelsWhole_ = false;

  std::uint16_t channelsInHeader_ = 0, depth_ = 0, colourMode_ = 0;
  std::uint32_t rowsInHeader_ = 0, columnsInHeader_ = 0;
  std::uint32_t width_ = 0, height_ = 0, channels_ = 0;
  unsigned bytesPerSample_ = 1;
  std::uint64_t dataSize_ = 0;  // bytes of the planes being read
  std::vector<std::uint8_t> data_;
  std::uint64_t bytesRead_ = 0;
  std::vector<std::uint8_t> colourData_;
  std::uint32_t sectionLengths_[3] = {};
  std::uint16_t compression_ = 0;

  int layerCount_ = 0;
  std::uint32_t layerInfoLength_ = 0;
  std::vector<PsdLayerRecord> layers_;
  std::uint64_t layerDataStart_ = 0;
};

}  // namespace picture
