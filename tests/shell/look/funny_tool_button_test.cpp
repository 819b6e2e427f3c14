/*
 * Tests the tool button's look through its pure functions. These work out the size from the
 * content and caption, pick the icon, and paint the face, outline, caption and icon for each hot,
 * pushed and enabled state. RecordingPainter captures every draw call, and its fixed text size
 * makes the expected rectangles exact.
 */
#include <gtest/gtest.h>

#include "shell/theme/funny_tool_button_look.h"
#include "shell/theme/theme_painters.h"
#include "shell/theme/window_accent.h"
#include "tests/shell/look/recording_painter.h"

namespace theme {
namespace {

using widget_kit::RecordingPainter;
using widget_kit::UiColor;
using widget_kit::UiImage;
using widget_kit::UiSize;

TEST(FunnyToolButtonSize, RoomForTheCaptionBelowTheContent) {
  struct Case {
    const char* name;
    UiSize content;
    UiSize caption;
    UiSize size;
  };
  // Width is the larger of the content width and the caption width plus 6, so a 40-wide caption
  // gives 46. Height adds the caption height plus 4, so 22 + 13 + 4 = 39. A caption of zero width
  // adds nothing.
  const Case cases[] = {
      {"caption wider than the content", {22, 22}, {40, 13}, {46, 22 + 13 + 4}},
      {"content wider than the caption", {60, 22}, {40, 13}, {60, 39}},
      {"exactly as wide with the 6 pixels", {46, 22}, {40, 13}, {46, 39}},
      {"no caption", {22, 22}, {0, 13}, {22, 22}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FunnyToolButtonSize(c.content, c.caption), c.size) << c.name;
  }
}

TEST(FunnyToolButtonIcon, TheSecondWhenItHasPixels) {
  const UiImage first{1, 1, {1, 2, 3, 255}};
  const UiImage second{1, 1, {4, 5, 6, 255}};
  // The second image is chosen only when it has pixels; an empty image or one zero pixels wide
  // falls back to the first.
  EXPECT_EQ(&FunnyToolButtonIcon(first, second), &second);
  EXPECT_EQ(&FunnyToolButtonIcon(first, UiImage{}), &first);
  EXPECT_EQ(&FunnyToolButtonIcon(first, UiImage{0, 16, {}}), &first);
}

TEST(FunnyToolButtonPaint, FaceCaptionAndIconPerState) {
  const UiColor brand = ToUiColor(kBrandBlue);
  const UiColor light = ToUiColor(kLightBlue);
  const UiColor white = ToUiColor(kWhite);
  struct Case {
    const char* name;
    bool hot;
    bool pushed;
    bool enabled;
    UiColor face;
    UiColor caption;
    std::size_t outlineEdges;
  };
  // Hot adds four outline fills in the caption colour, and pushed also swaps face and caption
  // colours. Disabled draws no outline and a light caption even while hot and pushed.
  const Case cases[] = {
      {"normal", false, false, true, brand, white, 0},
      {"hot", true, false, true, light, white, 4},
      {"pushed", true, true, true, white, brand, 4},
      {"disabled", true, true, false, brand, light, 0},
  };
  const UiImage icon{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255)};
  for (const Case& c : cases) {
    FunnyToolButtonFace face;
    // With a 13-high caption the band is 17 high, so its top is 61 - 17 = 44. The 16-pixel icon is
    // centred at x (10 + 60) / 2 - 8 = 27 and at y (20 + 44) / 2 - 8 = 24.
    face.rect = {10, 20, 60, 61};
    face.caption = "Open";  // 28 x 13 in the recorder
    face.barFont = {"Bar", -12, 400};
    face.icon = &icon;
    face.hot = c.hot;
    face.pushed = c.pushed;
    face.enabled = c.enabled;
    RecordingPainter painter;
    FunnyToolButtonPaint(painter, face);
    ASSERT_EQ(painter.fills.size(), 1 + c.outlineEdges) << c.name;
    EXPECT_EQ(painter.fills[0].rect, face.rect) << c.name;
    EXPECT_EQ(painter.fills[0].color, c.face) << c.name;
    if (c.outlineEdges > 0) {
      EXPECT_EQ(painter.fills[1].color, c.caption) << c.name;
    }
    // The caption centred in a band 13 + 4 high along the bottom.
    ASSERT_EQ(painter.texts.size(), 1u) << c.name;
    EXPECT_EQ(painter.texts[0].box, (UiRect{10, 44, 60, 61})) << c.name;
    EXPECT_EQ(painter.texts[0].color, c.caption) << c.name;
    EXPECT_EQ(painter.texts[0].font, face.barFont) << c.name;
    EXPECT_EQ(painter.texts[0].align, widget_kit::UiTextAlign::kCentre) << c.name;
    // The icon at its own size, centred above the band.
    ASSERT_EQ(painter.images.size(), 1u) << c.name;
    EXPECT_EQ(painter.images[0].second, (UiRect{27, 24, 43, 40})) << c.name;
  }
  // Without a caption the icon is centred in the whole button; without an icon nothing more.
  FunnyToolButtonFace bare;
  bare.rect = {0, 0, 30, 30};
  bare.icon = &icon;
  RecordingPainter painter;
  FunnyToolButtonPaint(painter, bare);
  EXPECT_TRUE(painter.texts.empty());
  ASSERT_EQ(painter.images.size(), 1u);
  // With no caption the icon is centred in the full 30-by-30 button: (30 - 16) / 2 = 7.
  EXPECT_EQ(painter.images[0].second, (UiRect{7, 7, 23, 23}));
  bare.icon = nullptr;
  RecordingPainter noIcon;
  FunnyToolButtonPaint(noIcon, bare);
  EXPECT_TRUE(noIcon.images.empty());
  // With neither caption nor icon, only the face fill is drawn.
  EXPECT_EQ(noIcon.fills.size(), 1u);
}

TEST(SetWindowAccentPolicy, WithoutTheCompositionLibraryAnswersZero) {
  // A null window with the composition library absent answers 0 rather than failing.
  EXPECT_EQ(SetWindowAccentPolicy(nullptr, 3, kBrandBlue), 0);
}

}  // namespace
}  // namespace theme
