// The canvas dialog without the toolkit: its standard sizes, its ranges, which controls the
// Use box enables and what OK stores.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_settings.h"
#include "shell/picture_pages/resize_presets.h"

namespace picture_pages {

struct CanvasChoices {
  static constexpr std::int32_t kMinSide = 1;
  static constexpr std::int32_t kMaxSide = 10000;

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t color = 0;  // 0x00BBGGRR
  bool useCanvas = false;
};

CanvasChoices CanvasChoicesFrom(const BatchSettings& settings);
bool CanvasSideInRange(std::int32_t side);
// Stores all four values; Use off still stores the sides and the colour.
void StoreCanvasChoices(const CanvasChoices& choices, BatchSettings& settings);

inline constexpr int kCanvasSizeCount = 15;
// The standard-size list: "Pick a Standard Size" and 14 sizes.
std::vector<std::wstring> CanvasSizeTexts(const TextLookup& text);
// Width and height of a standard size; none for entry 0 or out of range.
std::optional<ScreenSize> CanvasSizeAt(int index);

}  // namespace picture_pages
