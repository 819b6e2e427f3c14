/*
 * Backs the canvas dialog with plain values: it copies the four canvas fields between the settings
 * record and CanvasChoices, checks a side against the 1..10000 range, and builds the standard-size
 * list. The list's texts and CanvasSizeAt share one numbering. Entry 0 is the looked-up prompt,
 * and entry i from 1 to 14 is kCanvasSizes[i - 1]. A choice filled from CanvasSizeTexts can
 * therefore pass its selection straight to CanvasSizeAt.
 */
#include "shell/picture_pages/canvas_dialog_model.h"

#include <array>

namespace picture_pages {
namespace {

// One size for each list entry after the prompt, in list order.
constexpr std::array<ScreenSize, kCanvasSizeCount - 1> kCanvasSizes = {{{100, 75},
                                                                       {120, 90},
                                                                       {160, 120},
                                                                       {200, 150},
                                                                       {320, 240},
                                                                       {400, 300},
                                                                       {640, 480},
                                                                       {800, 600},
                                                                       {1024, 768},
                                                                       {1200, 900},
                                                                       {1280, 1024},
                                                                       {1440, 900},
                                                                       {1600, 1200},
                                                                       {1600, 1050}}};

}  // namespace

// useCanvas is stored as an integer, and any nonzero value reads as on.
CanvasChoices CanvasChoicesFrom(const BatchSettings& settings) {
  return {settings.canvasWidth, settings.canvasHeight, settings.canvasColor,
          settings.useCanvas != 0};
}

bool CanvasSideInRange(std::int32_t side) {
  return side >= CanvasChoices::kMinSide && side <= CanvasChoices::kMaxSide;
}

void StoreCanvasChoices(const CanvasChoices& choices, BatchSettings& settings) {
  settings.canvasColor = choices.color;
  settings.canvasHeight = choices.height;
  settings.canvasWidth = choices.width;
  settings.useCanvas = choices.useCanvas ? 1 : 0;
}

std::vector<std::wstring> CanvasSizeTexts(const TextLookup& text) {
  std::vector<std::wstring> texts = {text(L"PICK_SIZE")};
  for (const ScreenSize& size : kCanvasSizes) {
    // Each entry is the width, " x " and the height, so {320, 240} gives 320 x 240.
    texts.push_back(std::to_wstring(size.width) + L" x " + std::to_wstring(size.height));
  }
  return texts;
}

std::optional<ScreenSize> CanvasSizeAt(int index) {
  // Index 0 (the prompt) and any index from kCanvasSizeCount up give no size. Index 1 gives 100 x
  // 75 and index 14 gives 1600 x 1050.
  if (index < 1 || index >= kCanvasSizeCount) return std::nullopt;
  return kCanvasSizes[static_cast<std::size_t>(index - 1)];
}

}  // namespace picture_pages
