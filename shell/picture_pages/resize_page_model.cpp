/*
 * Holds the Resize page's values and the shown or enabled state of its controls, and decides how
 * they change together. Each side may be in percent, pixels or kilobytes. Kilobytes on either side
 * put both sides there and switch to target-size mode, where newWidth holds the file size. The
 * preview picture's size is read through the callback at each use, falling back to 1280x1024 when
 * a side is 0, so conversions follow the current picture. ApplyTo writes the result into the
 * settings record.
 */
#include "shell/picture_pages/resize_page_model.h"

#include <utility>

namespace picture_pages {

namespace {
constexpr std::uint32_t kFallbackWidth = 1280;
constexpr std::uint32_t kFallbackHeight = 1024;
constexpr std::uint32_t kDefaultTargetKiloBytes = 100;
}  // namespace

std::uint32_t ReferenceWidth(PictureSize picture) {
  return picture.width != 0 ? picture.width : kFallbackWidth;
}

std::uint32_t ReferenceHeight(PictureSize picture) {
  return picture.height != 0 ? picture.height : kFallbackHeight;
}

std::uint32_t TargetSide(std::int32_t unit, std::uint32_t value, std::uint32_t pictureSide,
                         std::uint32_t fallback) {
  // Absolute units pass through unchanged. At 25 percent of a 2000-pixel side the result is 500,
  // and an empty picture side gives the fallback side whatever the percentage.
  if (unit != kPercent) return value;
  if (pictureSide == 0) return fallback;
  return pictureSide * value / 100;
}

ResizePageModel::ResizePageModel(std::function<PictureSize()> previewPicture)
    : previewPicture_(std::move(previewPicture)) {}

std::uint32_t ResizePageModel::TargetWidth() const {
  return TargetSide(widthUnit, newWidth, previewPicture_().width, kFallbackWidth);
}

std::uint32_t ResizePageModel::TargetHeight() const {
  return TargetSide(heightUnit, newHeight, previewPicture_().height, kFallbackHeight);
}

void ResizePageModel::SetTargetSizeMode(bool on) {
  if (on) {
    widthUnit = kKiloBytes;
    heightUnit = kKiloBytes;
  }
  // Target-size mode hides the height row, disables every option box and the canvas button, and
  // swaps the width label and preset list. Leaving the mode enables all of them without looking at
  // the units.
  states_.heightRowShown = !on;
  states_.keepAspectEnabled = !on;
  states_.smartCropEnabled = !on;
  states_.switchSidesEnabled = !on;
  states_.doNotEnlargeEnabled = !on;
  states_.heightPriorityEnabled = !on;
  states_.canvasEnabled = !on;
  states_.targetSizeLabel = on;
  targetPresetsListed_ = on;
  // A zero size on entering the mode becomes 100 KB.
  if (on && newWidth == 0) newWidth = kDefaultTargetKiloBytes;
}

void ResizePageModel::PickPreset(int index, ScreenSize screen) {
  if (IsTargetSizeMode()) {
    // In target-size mode only newWidth, the size in KB, takes a preset. An index with no preset
    // changes nothing.
    if (const auto kiloBytes = TargetSizePresetAt(index)) newWidth = *kiloBytes;
    return;
  }
  // Screen-size presets set both sides and give both the preset's unit.
  if (const auto preset = SizePresetAt(index, screen)) {
    newWidth = preset->width;
    newHeight = preset->height;
    widthUnit = preset->unit;
    heightUnit = preset->unit;
  }
}

void ResizePageModel::ChangeWidthUnit(std::int32_t unit) {
  ChangeUnit(unit, widthUnit, heightUnit, newWidth, ReferenceWidth(previewPicture_()),
             TargetSide(unit, newWidth, previewPicture_().width, kFallbackWidth));
}

void ResizePageModel::ChangeHeightUnit(std::int32_t unit) {
  ChangeUnit(unit, heightUnit, widthUnit, newHeight, ReferenceHeight(previewPicture_()),
             TargetSide(unit, newHeight, previewPicture_().height, kFallbackHeight));
}

void ResizePageModel::ChangeUnit(std::int32_t unit, std::int32_t& ownUnit,
                                 std::int32_t& otherUnit, std::uint32_t& value,
                                 std::uint32_t referenceSide, std::uint32_t target) {
  // Picking the current unit again converts nothing.
  if (unit == ownUnit) return;
  const std::int32_t previous = ownUnit;
  ownUnit = unit;
  if (unit == kKiloBytes) {
    otherUnit = kKiloBytes;
    SetTargetSizeMode(true);
    return;
  }
  // A KB value means nothing as a side. So on leaving kilobytes both sides take the new unit and
  // restart at 100 percent or at the picture's size.
  if (previous == kKiloBytes) {
    otherUnit = unit;
    ResetValuesForUnit(unit);
    SetTargetSizeMode(false);
    return;
  }
  // target is the old value read in the new unit. From 50 percent of a 1600-pixel picture to
  // pixels gives 1600*50/100 = 800, and from 800 pixels back to percent gives 800*100/1600 = 50. A
  // zero target leaves the value as it was.
  if (target != 0) {
    const double converted = unit == kPixels
                                 ? static_cast<double>(referenceSide) * target / 100.0
                                 : static_cast<double>(value) * 100.0 / referenceSide;
    // The conversion truncates, so 33.3 becomes 33.
    value = static_cast<std::uint32_t>(converted);
  }
  UpdateOptionStates();
}

void ResizePageModel::ResetValuesForUnit(std::int32_t unit) {
  if (unit != kPercent) {
    newWidth = ReferenceWidth(previewPicture_());
    newHeight = ReferenceHeight(previewPicture_());
  } else {
    newWidth = 100;
    newHeight = 100;
  }
}

void ResizePageModel::KeepAspectChanged() {
  if (keepAspect == 0) {
    smartCrop = 0;
    doNotEnlarge = 0;
  }
  UpdateOptionStates();
}

void ResizePageModel::UpdateOptionStates() {
  // Percent on either side clears and disables smart crop and do-not-enlarge. Smart crop then
  // clears keep-aspect and disables it, height priority and the canvas button.
  const bool bothAbsolute = widthUnit != kPercent && heightUnit != kPercent;
  if (!bothAbsolute) {
    smartCrop = 0;
    doNotEnlarge = 0;
  }
  states_.smartCropEnabled = bothAbsolute;
  states_.doNotEnlargeEnabled = bothAbsolute;
  states_.canvasEnabled = smartCrop == 0;
  if (smartCrop != 0) keepAspect = 0;
  states_.keepAspectEnabled = smartCrop == 0;
  states_.heightPriorityEnabled = smartCrop == 0;
}

void ResizePageModel::ApplyTo(BatchSettings& settings) const {
  settings.widthInPercent = widthUnit == kPercent ? 1 : 0;
  settings.heightInPercent = heightUnit == kPercent ? 1 : 0;
  settings.resizeWidth = static_cast<std::int32_t>(newWidth);
  settings.resizeHeight = static_cast<std::int32_t>(newHeight);
  // targetSizeKB is always taken from newWidth; useTargetSize tells the settings' reader which
  // meaning applies.
  settings.useTargetSize = widthUnit == kKiloBytes ? 1 : 0;
  settings.targetSizeKB = static_cast<std::int32_t>(newWidth);
}

void ResizePageModel::LoadSaved(const SavedResizeValues& saved) {
  // Absent or zero saved sides keep the current values.
  if (saved.width && *saved.width != 0) newWidth = *saved.width;
  if (saved.height && *saved.height != 0) newHeight = *saved.height;
  // A unit outside the lists selects nothing and leaves the unit as it was.
  if (saved.widthType && *saved.widthType <= kKiloBytes) {
    widthUnit = static_cast<std::int32_t>(*saved.widthType);
  }
  if (saved.heightType && *saved.heightType <= kKiloBytes) {
    heightUnit = static_cast<std::int32_t>(*saved.heightType);
  }
  // When the loaded units put the model in target-size mode, both units become kilobytes and the
  // control states are set to match.
  if (IsTargetSizeMode()) SetTargetSizeMode(true);
}

SavedResizeValues ResizePageModel::Saved() const {
  return {newWidth, newHeight, static_cast<std::uint32_t>(widthUnit),
          static_cast<std::uint32_t>(heightUnit)};
}

}  // namespace picture_pages
