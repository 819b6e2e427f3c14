// Turns one thumbnail job into its result: decode, note the size, shrink onto white.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "picture/thumbs/thumbnail_job.h"

namespace thumbs {

// Decodes a file into the image; false when nothing could be decoded. Stops early once
// `cancel` is set.
using ThumbnailDecoder =
    std::function<bool(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel)>;

// "W x H  B Bit" (two blanks before the bit count).
std::wstring ThumbnailSizeText(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel);

// The job's result: its path, item and generation; with a decoded picture its size text (of
// the size its header gives, else of the decoded picture) and
// the picture fitted into 120 x 95 on white, else no picture and no size text.
std::unique_ptr<ThumbnailResult> MakeThumbnail(const ThumbJob& job, const ThumbnailDecoder& decode,
                                               const std::atomic<bool>* cancel);

}  // namespace thumbs
