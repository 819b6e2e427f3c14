// The records of the file list's thumbnail jobs and the thumbnail states a row's item data holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imagekit/image.h"

namespace thumbs {

// Thumbnail size of the file list's thumbnail view.
inline constexpr std::int32_t kThumbWidth = 120;
inline constexpr std::int32_t kThumbHeight = 95;

// Item data of a row: 0 as added; after a result the thumbnail's image index, or one of these.
inline constexpr long kRowDecodedWhileOff = -1;
inline constexpr long kRowWaiting = -2;
inline constexpr long kRowNoThumbnail = 0x0FFFFFFF;

struct ThumbJob {
  std::wstring path;
  int item = 0;
  int generation = 0;
};

// What a job made; whoever holds it owns the picture.
struct ThumbnailResult {
  std::wstring path;
  int item = 0;
  int generation = 0;
  // The thumbnail, or null when nothing could be decoded.
  std::unique_ptr<CxImage> image;
  // "W x H  B Bit" of the decoded picture before shrinking; empty when nothing was decoded.
  std::wstring sizeText;
};

}  // namespace thumbs
