/*
 * Converts one batch picture along one of three paths chosen by ProcessOneFile. TIFF to TIFF and
 * GIF to GIF go page by page, JPEG to JPEG without auto-rotate gets a scaled decode, and
 * everything else goes through the format's loader. Each path reads the source's file times, and
 * for a JPEG output its EXIF block, before transforming and saving, then sets the times on the
 * output. JPEG saves other than GIF to JPEG go through SaveJpegWithinTarget, which in target-size
 * mode weighs the EXIF block against the size limit.
 */
#include "picture/batch/process_one_file.h"

#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/format_registry.h"
#include "picture/exif/source_exif.h"
#include "picture/image_type.h"
#include "picture/load_picture.h"
#include "picture/output_exif.h"
#include "picture/picture_file.h"
#include "picture/picture_transform.h"
#include "picture/raw_log.h"

namespace picture {
namespace {

namespace fs = std::filesystem;

// What the output keeps of its source, read before the output may replace the source.
struct SourceTraits {
  std::vector<std::uint8_t> exif;
  std::optional<exif::FileTimes> times;
};

SourceTraits ReadSourceTraits(const fs::path& source, bool wantExif) {
  SourceTraits traits;
  if (wantExif) exif::ReadSourceExif(source, traits.exif);
  exif::FileTimes times;
  if (exif::ReadFileTimes(source, times)) traits.times = times;
  return traits;
}

void KeepTimes(const fs::path& destination, const SourceTraits& traits) {
  if (traits.times) exif::SetFileTimes(destination, *traits.times);
}

bool WriteFailed(const fs::path& destination, const std::string& error) {
  WriteRawLog("ProcessOneFile '%s': write failed: %s", destination.c_str(), error.c_str());
  return false;
}

// Always false, so a caller can return it as its own result.
bool DecodeFailed(const fs::path& source, CxImage& image, std::string& error) {
  WriteRawLog("ProcessOneFile '%s': decode failed (ret=%d valid=0), skip save", source.c_str(), 0);
  error = image.GetLastError().empty() ? "the picture cannot be decoded" : image.GetLastError();
  return false;
}

// Every page or frame, each transformed, as one multi-page TIFF or multi-frame GIF.
bool ConvertPages(const fs::path& source, const fs::path& destination, ImageFormat format,
                  const BatchPictureSettings& batch, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!imagekit::ReadFileBytes(source, bytes, error)) return false;
  CxImage first;
  if (!first.Decode(bytes, format) || !first.IsValid()) return DecodeFailed(source, first, error);
  // The first decode serves only to count frames; a format that reports 0 still gives one page.
  const int count = std::max(1, first.GetNumFrames());
  std::vector<std::unique_ptr<CxImage>> pages;
  for (int frame = 0; frame < count; ++frame) {
    auto page = std::make_unique<CxImage>();
    // Each frame is decoded anew from the same bytes, with the frame chosen before Decode; all
    // pages stay in memory until the encode.
    page->SetFrame(frame);
    if (!page->Decode(bytes, format) || !page->IsValid()) return DecodeFailed(source, *page, error);
    TransformPicture(*page, batch.resize, batch.settings);
    pages.push_back(std::move(page));
  }
  std::vector<const CxImage*> frames;
  for (const auto& page : pages) frames.push_back(page.get());
  // A multi-page output carries no EXIF, only the file times.
  const SourceTraits traits = ReadSourceTraits(source, false);
  std::vector<std::uint8_t> encoded;
  // The frames are encoded to memory first and written in one call, so a failed encode writes
  // nothing.
  if (!imagekit::EncodeFrames(frames, format, encoded, error) || !WriteWholeFile(destination, encoded, error)) {
    return WriteFailed(destination, error);
  }
  KeepTimes(destination, traits);
  return true;
}

bool SaveWithExif(CxImage& image, const fs::path& destination, ImageFormat format, const SourceTraits& traits,
                  bool pixelsUpright, const BatchSettings& settings, std::string& error) {
  if (!SavePictureFile(image, destination, format, error)) return WriteFailed(destination, error);
  // Only a JPEG output whose source had a non-empty block gets EXIF; the times are set after the
  // write in every case.
  if (format == imagekit::kFormatJpeg && !traits.exif.empty()) {
    CarryExifOver(traits.exif, destination, pixelsUpright, settings);
  }
  KeepTimes(destination, traits);
  return true;
}

// In target-size mode the JPEG is fitted beside the EXIF block it will carry; a block that
// leaves no room, or with which the written file is still above the limit, is given up.
bool SaveJpegWithinTarget(CxImage& image, const fs::path& destination, SourceTraits& traits, bool pixelsUpright,
                          const BatchSettings& settings, std::string& error) {
  const std::uint64_t limit = TargetSizeLimit(settings);
  bool fit = true;
  while (true) {
    const std::uint64_t block = ExifSegmentSize(traits.exif);
    // With a limit set, a block that ExifSegmentSize reports as 0, or as at least the whole limit,
    // leaves no room for the picture. It is given up, and the check runs again on what remains in
    // traits.exif.
    if (limit != 0 && !traits.exif.empty() && (block == 0 || block >= limit)) {
      // Once true, fit stays true here, so a give-up that returns false does not cancel a fit that
      // is still owed.
      fit = GiveUpExifBlock(image, traits.exif, pixelsUpright) || fit;
      continue;
    }
    // The first pass always fits; later passes fit only when the last GiveUpExifBlock returned
    // true.
    if (fit) FitTargetSizeSetting(image, settings, block);
    if (!SaveWithExif(image, destination, imagekit::kFormatJpeg, traits, pixelsUpright, settings, error)) {
      return false;
    }
    std::error_code sizeError;
    // The loop ends after a write with no limit, with no EXIF left, or with a file within the
    // limit. Otherwise the block is given up and the picture is written again.
    if (limit == 0 || traits.exif.empty() || fs::file_size(destination, sizeError) <= limit) return true;
    WriteRawLog("ProcessOneFile '%s': above the target size with its EXIF block", destination.c_str());
    // A picture turned after its fit is fitted again: its encoded size may differ.
    fit = GiveUpExifBlock(image, traits.exif, pixelsUpright);
  }
}

// JPEG to JPEG without auto-rotate: the kit's JPEG decoder (at a reduced scale when the
// picture is about to shrink), the stored orientation kept.
bool ConvertJpeg(const fs::path& source, const fs::path& destination, const BatchPictureSettings& batch,
                 std::string& error) {
  CxImage image;
  imagekit::PictureSize full;
  // The decoder gets the resize rule so it can choose a reduced scale. full receives the source's
  // full size, which is passed on to TransformPicture together with the decoded picture.
  const auto target = [&batch](imagekit::PictureSize size) {
    return TransformTargetSize(batch.resize, batch.settings, size);
  };
  if (!imagekit::LoadForResample(image, source, imagekit::kFormatJpeg, target, &full) || !image.IsValid()) {
    return DecodeFailed(source, image, error);
  }
  const bool upright = PixelsUpright(imagekit::kFormatJpeg, image, batch.settings);
  TransformPicture(image, batch.resize, batch.settings, full);
  SourceTraits traits = ReadSourceTraits(source, true);
  return SaveJpegWithinTarget(image, destination, traits, upright, batch.settings, error);
}

bool ConvertGeneral(const fs::path& source, const fs::path& destination, ImageFormat format,
                    const BatchPictureSettings& batch, std::string& error) {
  const ImageFormat sourceCode = ImageTypeOfFile(source);
  CxImage image;
  if (!LoadPictureFile(source, sourceCode, image, false)) return DecodeFailed(source, image, error);
  const bool upright = PixelsUpright(sourceCode, image, batch.settings);
  TransformPicture(image, batch.resize, batch.settings);
  // The EXIF block is read only when the output is JPEG, the one format that carries it here.
  SourceTraits traits = ReadSourceTraits(source, format == imagekit::kFormatJpeg);
  // A GIF going to JPEG is flattened onto white and saved once, outside the target-size loop.
  if (format == imagekit::kFormatJpeg && sourceCode == imagekit::kFormatGif) {
    CxImage white = OnWhite(image);
    ApplyOutputOptions(white, batch.settings);
    return SaveWithExif(white, destination, format, traits, upright, batch.settings, error);
  }
  if (format == imagekit::kFormatJpeg) {
    return SaveJpegWithinTarget(image, destination, traits, upright, batch.settings, error);
  }
  return SaveWithExif(image, destination, format, traits, upright, batch.settings, error);
}

}  // namespace

bool ProcessOneFile(const fs::path& source, const fs::path& destination, const BatchPictureSettings& batch,
                    std::string& error) {
  // The destination's own extension decides the format when it names a writable one; otherwise
  // OutputImageType chooses from the format text and the source.
  const ImageFormat named = ImageTypeOfFile(destination);
  const ImageFormat format = IsWritableImageType(named) ? named : OutputImageType(batch.formatText, source);
  const ImageFormat sourceCode = ImageTypeOfFile(source);
  // Example: a .tif source with a .tif destination keeps every page, while .tif to .png takes the
  // general path.
  const bool pages = format == sourceCode && (format == imagekit::kFormatTiff || format == imagekit::kFormatGif);
  if (pages) return ConvertPages(source, destination, format, batch, error);
  if (format == imagekit::kFormatJpeg && sourceCode == imagekit::kFormatJpeg && batch.settings.autoRotate == 0) {
    return ConvertJpeg(source, destination, batch, error);
  }
  return ConvertGeneral(source, destination, format, batch, error);
}

}  // namespace picture
