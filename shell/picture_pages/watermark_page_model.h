// One page of the watermark sheet without the toolkit: the text page or the logo page, which
// controls each shows, and its handlers' changes to its record in the settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "services/app_settings.h"

namespace picture_pages {

class WatermarkPageModel {
 public:
  static constexpr std::size_t kMaxTextUnits = WatermarkSettings::kTextUnits - 3;  // 999
  static constexpr std::size_t kMaxPathUnits = WatermarkSettings::kImagePathUnits - 1;  // 259
  static constexpr std::int32_t kMaxOffset = 500;

  // Edits settings.textWatermark for the text page, else settings.logoWatermark; every
  // change goes through BatchSettings::Update.
  WatermarkPageModel(BatchSettings& settings, bool isTextPage);

  bool isTextPage() const { return isTextPage_; }
  // Takes the record's values into the page's own; ends with the page initialised. True when
  // the record's logo path was taken (the logo control then loads it).
  bool Initialise();
  // The record as it stands.
  WatermarkSettings Record() const;

  void TextChanged(const std::wstring& text);
  void Clear();
  void BackgroundBoxChanged(bool ticked);
  void TransparencyChanged(std::uint32_t percent);
  // Taken only once the page is initialised.
  void OffsetsChanged(std::int32_t x, std::int32_t y);
  void PositionChanged(std::int32_t position);
  void AlignChanged(std::int32_t align);
  void BackgroundColorChosen(std::uint32_t colour);
  // A font dialog's OK: the size in tenths of a point becomes whole points.
  void FontChosen(const LogicalFont& font, std::int32_t tenthsOfPoint, std::uint32_t colour);
  // A logo file picked: kept when its name stands for a known picture format and fits
  // 259 UTF-16 units; true when it was kept (the logo control then loads it).
  bool ImagePicked(const std::filesystem::path& path);

  // "<face>, <size>".
  std::wstring FontLabel() const;
  bool clearEnabled() const { return clearEnabled_; }
  bool swatchShown() const;
  bool initialised() const { return initialised_; }
  const std::wstring& textValue() const { return textValue_; }
  const std::filesystem::path& imagePathValue() const { return imagePathValue_; }

 private:
  template <typename Change>
  void Edit(Change&& change);
  bool ApplyImagePath();

  BatchSettings& settings_;
  bool isTextPage_;
  std::wstring textValue_;
  std::filesystem::path imagePathValue_;
  bool clearEnabled_ = false;
  bool initialised_ = false;
};

}  // namespace picture_pages
