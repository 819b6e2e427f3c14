// The whole transform of one decoded picture by the picture settings and the resize page's
// switches: effects, size, crop or canvas, codec options and resolution; and the format the
// result is written in.
#pragma once

#include <filesystem>
#include <string_view>

#include "imagekit/image.h"
#include "imagekit/ops/shrink_on_load.h"
#include "picture/size_rules.h"
#include "services/app_settings.h"

namespace picture {

// The size request of the settings with the page's switches.
ResizeRequest ResizeRequestOf(const BatchSettings& settings, const ResizeFlags& flags);

// The canvas of the settings; its colour's bytes are red, green and blue.
CanvasRequest CanvasOf(const BatchSettings& settings);

// The settings' JPEG quality, codec options of TIFF, GIF, JPEG and PNG, and resolution.
void ApplyOutputOptions(CxImage& image, const BatchSettings& settings);

// Effects, then (unless target-size mode) the transform's size rule with its smart crop or
// canvas, then the output options.
void TransformPicture(CxImage& image, const ResizeFlags& flags, const BatchSettings& settings);
// The same for a picture decoded at a reduced scale from a `full`-sized original (see
// TransformTargetSize): the size rule works on the original's size.
void TransformPicture(CxImage& image, const ResizeFlags& flags, const BatchSettings& settings,
                      imagekit::PictureSize full);

// The size the transform will resample a `full`-sized picture to, or `full` when it will not
// resample it or its effects do not allow a reduced decode: what a reduced decode may aim at.
imagekit::PictureSize TransformTargetSize(const ResizeFlags& flags, const BatchSettings& settings,
                                          imagekit::PictureSize full);

// The same for the preview: the preview's size rule, and no canvas.
void TransformForPreview(CxImage& image, const ResizeFlags& flags, const BatchSettings& settings);

// The byte limit of target-size mode; 0 when the mode is off or its size is not above 0.
std::uint64_t TargetSizeLimit(const BatchSettings& settings);

// In target-size mode with a size above 0: the JPEG quality, then the picture's scale, that
// keep its JPEG within the settings' size less `reserved` bytes that will be added to the
// file (minimum quality 60).
void FitTargetSizeSetting(CxImage& image, const BatchSettings& settings, std::uint64_t reserved = 0);

// The format a picture is written in: the one the output-format text names by its first three
// letters, else the source's own, when the program writes it; JPEG otherwise.
ImageFormat OutputImageType(std::wstring_view formatText, const std::filesystem::path& source);

// A 24-bit white picture of the same size with every pixel of `picture` that is not fully
// transparent copied onto it: how a GIF becomes a JPEG. Codec options are the caller's.
CxImage OnWhite(const CxImage& picture);

}  // namespace picture
