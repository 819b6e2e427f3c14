// The resize page without the toolkit: its values, units, the two modes (dimensions or
// target file size), the presets, the enable rules of its boxes and the mapping of its values
// to the settings record and to the main window's saved values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "services/app_settings.h"
#include "shell/picture_pages/resize_presets.h"

namespace picture_pages {

// Positions of the unit lists' entries.
enum SizeUnit : std::int32_t { kPercent = 0, kPixels = 1, kKiloBytes = 2 };

// Size of the picture that the main window's preview holds; 0 x 0 when it holds none.
struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The main window's reference sides: the preview's picture, else 1280 x 1024.
std::uint32_t ReferenceWidth(PictureSize picture);
std::uint32_t ReferenceHeight(PictureSize picture);
// The main window's target side: value unless unit is percent; in percent the preview's
// side x value / 100, or `fallback` (1280 or 1024) when the preview holds no picture.
std::uint32_t TargetSide(std::int32_t unit, std::uint32_t value, std::uint32_t pictureSide,
                         std::uint32_t fallback);

// Shown and enabled states of the page's controls, as the handlers leave them.
struct ResizeControlStates {
  bool heightRowShown = true;
  bool keepAspectEnabled = true;
  bool heightPriorityEnabled = true;
  bool switchSidesEnabled = true;
  bool smartCropEnabled = true;
  bool doNotEnlargeEnabled = true;
  bool canvasEnabled = true;
  bool targetSizeLabel = false;  // the width label reads "Target size, KB"
};

// The main window's saved values of the page; a missing one leaves the page as it is.
struct SavedResizeValues {
  std::optional<std::uint32_t> width, height, widthType, heightType;
};

class ResizePageModel {
 public:
  static constexpr std::uint32_t kMaxSide = 10000;

  explicit ResizePageModel(std::function<PictureSize()> previewPicture);

  bool IsTargetSizeMode() const { return widthUnit == kKiloBytes || heightUnit == kKiloBytes; }
  void SetTargetSizeMode(bool on);
  // A pick in the preset list, the screen entry taking `screen`.
  void PickPreset(int index, ScreenSize screen);
  // A new selection in a unit list.
  void ChangeWidthUnit(std::int32_t unit);
  void ChangeHeightUnit(std::int32_t unit);
  // The Maintain aspect box after it changed keepAspect.
  void KeepAspectChanged();
  // The enable rules of the boxes; also what the Smart cropping box runs.
  void UpdateOptionStates();

  // The page's values in the settings the transform reads.
  void ApplyTo(BatchSettings& settings) const;
  void LoadSaved(const SavedResizeValues& saved);
  SavedResizeValues Saved() const;

  const ResizeControlStates& states() const { return states_; }
  // Whether the preset list holds the target sizes; it is refilled on each mode change.
  bool targetPresetsListed() const { return targetPresetsListed_; }
  std::uint32_t TargetWidth() const;
  std::uint32_t TargetHeight() const;

  std::int32_t widthUnit = kPixels;
  std::int32_t heightUnit = kPixels;
  std::uint32_t keepAspect = 1;
  std::uint32_t newHeight = 1024;
  std::uint32_t newWidth = 1280;
  std::uint32_t smartCrop = 0;
  std::uint32_t switchSides = 0;
  std::uint32_t doNotEnlarge = 0;
  std::uint32_t heightPriority = 0;

 private:
  // One side's unit change; the other side follows into and out of target-size mode.
  void ChangeUnit(std::int32_t unit, std::int32_t& ownUnit, std::int32_t& otherUnit,
                  std::uint32_t& value, std::uint32_t referenceSide, std::uint32_t target);
  void ResetValuesForUnit(std::int32_t unit);

  std::function<PictureSize()> previewPicture_;
  ResizeControlStates states_;
  bool targetPresetsListed_ = false;
};

}  // namespace picture_pages
