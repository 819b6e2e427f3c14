/*
 * Drives each theme painter against a RecordingPainter and compares the recorded fills, gradients,
 * lines, texts and images with the rectangles and colours expected. Each painter takes one of the
 * two Kestrelvan themes, a request and sometimes the fonts, and returns whether it painted; in the
 * cases checked, a false return comes with nothing recorded. The themes here never run
 * ColorTableSetup, so their colours come straight from ColorIsNumber and a recorded colour shows
 * the number asked for. Rectangles read left, top, right, bottom, with right and bottom exclusive.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shell/theme/theme_painters.h"
#include "tests/shell/look/recording_painter.h"

namespace theme {
namespace {

using widget_kit::RecordedFill;
using widget_kit::RecordedGradient;
using widget_kit::RecordingPainter;
using widget_kit::UiColor;
using widget_kit::UiPoint;
using widget_kit::UiTextAlign;

// Every colour number is its own colour value, so a recorded colour names the number asked.
ColorRef ColorIsNumber(int number) { return static_cast<ColorRef>(number); }
// Turns a colour number into the UiColor the recorder holds, for comparing with recorded fills and
// texts.
UiColor Number(int number) { return ToUiColor(ColorIsNumber(number)); }

// Caption, bar and bold-bar fonts, in that order, for the painters that draw text.
const PaintFonts kFonts{{"Caption", -12, 700}, {"Bar", -12, 400}, {"Bar", -12, 700}};
const FontSpec kStockFont{"Sans", -12, 400};
// The caption font the themes make from kStockFont: 1.5 times -12 is -18.
const FontSpec kThemeCaptionFont{"Segoe UI", -18, 400};

// Built anew for each case; both themes take the same lookup and stock font.
struct Themes {
  CExtPaintManagerKestrelvan kestrelvan{ColorIsNumber, kStockFont};
  CExtPaintManagerKestrelvanNew kestrelvanNew{ColorIsNumber, kStockFont};
};

TEST(ThemeFramePainters, WhatEachPaintsOrLeavesToTheNativeLook) {
  using Painter = std::function<bool(const CExtPaintManagerKestrelvan&, RecordingPainter&)>;
  const UiRect rect{10, 20, 50, 40};
  struct Case {
    const char* name;
    Painter paint;
    bool newTheme;
    bool painted;
    std::vector<RecordedFill> fills;
  };
  // The flat frame is four one-pixel edges of rect {10,20,50,40} in colour 1000: the top stops at
  // x 49 where the right edge takes that column, and the left stops at y 39 where the bottom edge
  // begins. Both themes draw it alike.
  const std::vector<RecordedFill> flatFrame = {{{10, 20, 49, 21}, Number(1000)},
                                               {{10, 20, 11, 39}, Number(1000)},
                                               {{49, 20, 50, 40}, Number(1000)},
                                               {{10, 39, 50, 40}, Number(1000)}};
  const auto flat = [&](const auto& m, RecordingPainter& p) { return FlatFramePaint(m, p, rect); };
  const auto border = [&](const auto& m, RecordingPainter& p) { return BorderFramePaint(m, p, rect); };
  const auto face = [&](const auto& m, RecordingPainter& p) { return ButtonFacePaint(m, p, rect); };
  const auto status = [&](const auto& m, RecordingPainter& p) {
    return StatusBarBackgroundPaint(m, p, rect);
  };
  // The border frame returns true while filling nothing. The button face and status bar are left
  // to the native look by the older theme and painted by New, the status bar as one white fill of
  // the whole rect.
  const Case cases[] = {
      {"flat frame", flat, false, true, flatFrame},
      {"flat frame (New)", flat, true, true, flatFrame},
      {"border frame", border, false, true, {}},
      {"border frame (New)", border, true, true, {}},
      {"button face", face, false, false, {}},
      {"button face (New)", face, true, true, {}},
      {"status bar", status, false, false, {}},
      {"status bar (New)", status, true, true, {{rect, ToUiColor(kWhite)}}},
  };
  // Each lambda gets the theme through a base-class reference, yet the results differ by theme, so
  // the painters tell the themes apart from the object itself.
  for (const Case& c : cases) {
    Themes themes;
    RecordingPainter painter;
    const CExtPaintManagerKestrelvan& manager =
        c.newTheme ? themes.kestrelvanNew : themes.kestrelvan;
    EXPECT_EQ(c.paint(manager, painter), c.painted) << c.name;
    EXPECT_EQ(painter.fills, c.fills) << c.name;
  }
}

TEST(GripperCaptionPaint, FloatingAndSideBarsGetAFillAndTheirCaption) {
  struct Case {
    const char* name;
    GripperRequest request;
    UiColor fill;
    UiColor text;
    FontSpec font;
    int angle;
  };
  const UiRect gripper{0, 0, 200, 24};
  const UiRect text{4, 2, 190, 22};
  // Request fields in order: gripper and text rectangles, floating, horizontal, docked side bar,
  // own colour, caption and that colour. Floating bars fill with colour 2 and write pale blue in
  // the caption font, turned to 270 degrees when horizontal. A docked side bar fills with 1000 and
  // writes in the highlight number with the theme's caption font. An own colour replaces only the
  // text colour.
  const Case cases[] = {
      {"floating", {gripper, text, true, false, false, false, "Folders", {}}, Number(2),
       ToUiColor(kPaleBlue), kFonts.caption, 0},
      {"floating, horizontal", {gripper, text, true, true, false, false, "Folders", {}},
       Number(2), ToUiColor(kPaleBlue), kFonts.caption, 270},
      {"docked side bar", {gripper, text, false, false, true, false, "Folders", {}},
       Number(1000), Number(kHighlight), kThemeCaptionFont, 0},
      {"own colour", {gripper, text, false, false, true, true, "Folders", 0x123456}, Number(1000),
       ToUiColor(0x123456), kThemeCaptionFont, 0},
  };
  for (const Case& c : cases) {
    // Both themes must draw these grippers identically.
    for (const bool newTheme : {false, true}) {
      Themes themes;
      RecordingPainter painter;
      const CExtPaintManagerKestrelvan& manager =
          newTheme ? themes.kestrelvanNew : themes.kestrelvan;
      EXPECT_TRUE(GripperCaptionPaint(manager, painter, c.request, kFonts));
      EXPECT_EQ(painter.fills, (std::vector<RecordedFill>{{gripper, c.fill}})) << c.name;
      ASSERT_EQ(painter.texts.size(), 1u) << c.name;
      const widget_kit::UiTextRun& run = painter.texts[0];
      // In every case the text box's left edge moves from 4 to 24 while its other edges stay as
      // given.
      EXPECT_EQ(run.box, (UiRect{24, 2, 190, 22})) << c.name;
      EXPECT_EQ(run.color, c.text) << c.name;
      EXPECT_EQ(run.font, c.font) << c.name;
      EXPECT_EQ(run.angle, c.angle) << c.name;
      EXPECT_EQ(run.align, c.request.rightAlign ? UiTextAlign::kRight : UiTextAlign::kLeft);
      EXPECT_TRUE(run.ellipsis && run.centreVertically) << c.name;
    }
  }
  // No caption text without a text rectangle.
  Themes themes;
  RecordingPainter painter;
  GripperCaptionPaint(themes.kestrelvan, painter, {gripper, {}, true, false, false, false, "A", {}},
                      kFonts);
  EXPECT_EQ(painter.fills.size(), 1u);
  EXPECT_TRUE(painter.texts.empty());
}

TEST(GripperCaptionPaint, DockedBarsGetTwoGroovesOrTheBrandFill) {
  // With no floating or side-bar flag, the older theme draws two outlines: in a horizontal bar
  // their top edges are 2 pixels wide at x 14 and 17, one pixel below the gripper's top; in a
  // vertical one they span x 11 to 38 at y 14 and 17.
  const UiRect gripper{10, 10, 40, 30};
  Themes themes;
  for (const bool horizontal : {true, false}) {
    RecordingPainter painter;
    GripperCaptionPaint(themes.kestrelvan, painter, {gripper, {}, false, horizontal}, kFonts);
    ASSERT_EQ(painter.fills.size(), 8u);  // two outlines of four edges
    // The first outline's top edge, then the second's, 3 pixels on.
    const UiRect firstTop = horizontal ? UiRect{14, 11, 16, 12} : UiRect{11, 14, 38, 15};
    const UiRect secondTop = horizontal ? UiRect{17, 11, 19, 12} : UiRect{11, 17, 38, 18};
    EXPECT_EQ(painter.fills[0], (RecordedFill{firstTop, Number(1006)}));
    EXPECT_EQ(painter.fills[4], (RecordedFill{secondTop, Number(1006)}));
    // The first outline mixes colours: its first edge is 1006 but its fourth is 1009.
    EXPECT_EQ(painter.fills[3].color, Number(1009));

    RecordingPainter newPainter;
    GripperCaptionPaint(themes.kestrelvanNew, newPainter, {gripper, {}, false, horizontal},
                        kFonts);
    // The New theme draws one brand-blue fill of the whole gripper instead, whichever way the bar
    // lies.
    EXPECT_EQ(newPainter.fills, (std::vector<RecordedFill>{{gripper, ToUiColor(kBrandBlue)}}));
  }
}

TEST(ButtonTextPaint, ColourEmbossingAndPlacement) {
  Themes themes;
  // "Open" measures 28 x 13 in the recorder.
  struct Case {
    const char* name;
    ButtonTextPaintRequest request;
    std::vector<std::pair<UiRect, UiColor>> texts;
  };
  const UiRect r{0, 0, 100, 41};
  // Builds a centred, enabled request for "Open" in a 100 by 41 rectangle and lets each case
  // change it.
  const auto request = [&](auto change) {
    ButtonTextPaintRequest req;
    req.rect = r;
    req.text = "Open";
    change(req);
    return req;
  };
  // Centring gives (100 - 28) / 2 = 36 across and (41 - 13) / 2 = 14 down; right and bottom
  // alignment gives 100 - 28 = 72 and 41 - 13 = 28. Vertical text has a 13 by 28 extent, so (100 -
  // 13) / 2 rounds down to 43 and (41 - 28) / 2 to 6.
  const Case cases[] = {
      {"centred", request([](auto&) {}), {{{36, 14, 64, 27}, Number(kButtonText)}}},
      {"top left", request([](auto& q) {
         q.align = UiTextAlign::kLeft;
         q.verticalAlign = VerticalAlign::kTop;
       }),
       {{{0, 0, 28, 13}, Number(kButtonText)}}},
      {"bottom right", request([](auto& q) {
         q.align = UiTextAlign::kRight;
         q.verticalAlign = VerticalAlign::kBottom;
       }),
       {{{72, 28, 100, 41}, Number(kButtonText)}}},
      {"pushed moves by the offset", request([](auto& q) {
         // The pushed colour wins over the normal one, and the offset {2,1} moves the centred box
         // from 36,14 to 38,15.
         q.colors.pushed = true;
         q.colors.pushedColor = 0x0000FF;
         q.pushedOffset = {2, 1};
       }),
       {{{38, 15, 66, 28}, ToUiColor(0x0000FF)}}},
      {"vertical", request([](auto& q) { q.vertical = true; }),
       {{{43, 6, 56, 34}, Number(kButtonText)}}},
      {"push button right to left", request([](auto& q) {
         // A push button right to left is drawn one pixel wider on each side than the centred box,
         // from 35 to 65.
         q.rightToLeft = true;
         q.pushButtonOnRightToLeft = true;
       }),
       {{{35, 14, 65, 27}, Number(kButtonText)}}},
      {"menu bar, checked", request([](auto& q) {
         // On the menu bar a checked button's text turns brand blue, as ButtonTextColor gives.
         q.colors.onMenuBar = true;
         q.colors.checked = true;
       }),
       {{{36, 14, 64, 27}, ToUiColor(kBrandBlue)}}},
      {"disabled is embossed", request([](auto& q) { q.colors.enabled = false; }),
       {{{37, 15, 65, 28}, Number(20)}, {{36, 14, 64, 27}, Number(16)}}},
      {"disabled with its own colour", request([](auto& q) {
         // Given a colour of its own, a disabled button draws one plain run in it, not the
         // embossed pair of the case before, where a run in colour 20 sits one pixel right and
         // down beneath the text in colour 16.
         q.colors.enabled = false;
         q.colors.disabledColor = 0x808080;
       }),
       {{{36, 14, 64, 27}, ToUiColor(0x808080)}}},
      {"disabled, drawn plainly", request([](auto& q) {
         // Plain drawing drops the embossing too, taking the button-face number for the text.
         q.colors.enabled = false;
         q.plain = true;
       }),
       {{{36, 14, 64, 27}, Number(kButtonFace)}}},
      {"empty text", request([](auto& q) { q.text.clear(); }), {}},
      {"empty rectangle", request([](auto& q) { q.rect = {5, 5, 5, 30}; }), {}},
  };
  // The two empty cases still return true with no text run; {5,5,5,30} has zero width. Each run's
  // angle is 90 for vertical text and 0 otherwise.
  for (const Case& c : cases) {
    RecordingPainter painter;
    EXPECT_TRUE(ButtonTextPaint(themes.kestrelvanNew, painter, c.request, kFonts)) << c.name;
    ASSERT_EQ(painter.texts.size(), c.texts.size()) << c.name;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(painter.texts[i].box, c.texts[i].first) << c.name << " " << i;
      EXPECT_EQ(painter.texts[i].color, c.texts[i].second) << c.name << " " << i;
      EXPECT_EQ(painter.texts[i].angle, c.request.vertical ? 90 : 0) << c.name;
    }
  }
  // Bold picks the bold bar font, an explicit font overrides bold, and the older theme returns
  // false for button text and records nothing.
  ButtonTextPaintRequest bold = request([](auto& q) { q.bold = true; });
  RecordingPainter painter;
  ButtonTextPaint(themes.kestrelvanNew, painter, bold, kFonts);
  EXPECT_EQ(painter.texts.at(0).font, kFonts.boldBar);
  bold.font = FontSpec{"Own", -20, 400};
  painter.texts.clear();
  ButtonTextPaint(themes.kestrelvanNew, painter, bold, kFonts);
  EXPECT_EQ(painter.texts.at(0).font, *bold.font);
  RecordingPainter inherited;
  EXPECT_FALSE(ButtonTextPaint(themes.kestrelvan, inherited, bold, kFonts));
  EXPECT_TRUE(inherited.Empty());
}

TEST(DropDownFieldPaint, EnabledAndDisabledFields) {
  Themes themes;
  // Positional fields: field and text rectangles, caption, the first flag, enabled, right to left,
  // border colour and 16, the reach of the arrow's lines to the left of x 119.
  const DropDownFieldRequest base{{0, 0, 120, 22}, {1, 1, 100, 21}, "Inbox", false, true, false,
                                  0x00AAAA, 16};
  const UiColor border = ToUiColor(0x00AAAA);

  // With the first flag set and enabled: six fills, opening with the field in colour 5, the second
  // in the border colour, and closing with the text rectangle in colour 5. The caption sits 2
  // pixels in from the text rectangle's left and top, in black and the bar font.
  DropDownFieldRequest pushed = base;
  pushed.firstFlag = true;
  RecordingPainter enabled;
  EXPECT_TRUE(DropDownFieldPaint(themes.kestrelvanNew, enabled, pushed, kFonts));
  ASSERT_EQ(enabled.fills.size(), 6u);
  EXPECT_EQ(enabled.fills[0], (RecordedFill{base.field, Number(5)}));
  EXPECT_EQ(enabled.fills[1].color, border);
  EXPECT_EQ(enabled.fills[5], (RecordedFill{base.text, Number(5)}));
  ASSERT_EQ(enabled.texts.size(), 1u);
  EXPECT_EQ(enabled.texts[0].box, (UiRect{3, 3, 100, 21}));
  EXPECT_EQ(enabled.texts[0].color, (UiColor{0, 0, 0}));
  EXPECT_EQ(enabled.texts[0].font, kFonts.bar);

  // Disabled and right to left: five fills, the first one pixel inside the field (1 to 118), the
  // right edge at x 118 in the border colour and the text rectangle narrowed to y 2..20 in the
  // button-face number. The arrow uses pen colour 8 and stays within 16 pixels left of x 119 even
  // right to left; the caption takes colour 17 and keeps its reading order.
  DropDownFieldRequest disabledPushed = pushed;
  disabledPushed.enabled = false;
  disabledPushed.rightToLeft = true;
  RecordingPainter disabled;
  DropDownFieldPaint(themes.kestrelvanNew, disabled, disabledPushed, kFonts);
  ASSERT_EQ(disabled.fills.size(), 5u);
  EXPECT_EQ(disabled.fills[0], (RecordedFill{{1, 1, 118, 2}, Number(5)}));  // shrunk, light
  EXPECT_EQ(disabled.fills[2], (RecordedFill{{118, 1, 119, 21}, border}));
  EXPECT_EQ(disabled.fills[4], (RecordedFill{{1, 2, 100, 20}, Number(kButtonFace)}));
  EXPECT_FALSE(disabled.lines.empty());  // the drop-down arrow
  EXPECT_EQ(disabled.penColor, Number(8));
  for (const auto& [from, to] : disabled.lines) EXPECT_GE(std::min(from.x, to.x), 119 - 16);
  ASSERT_EQ(disabled.texts.size(), 1u);
  EXPECT_EQ(disabled.texts[0].color, Number(17));
  EXPECT_TRUE(disabled.texts[0].rightToLeft);

  // With the first flag clear, disabled and no caption, the first four fills are all in the border
  // colour and neither an arrow nor a text is drawn.
  DropDownFieldRequest flat = base;
  flat.enabled = false;
  flat.caption.clear();
  RecordingPainter plain;
  DropDownFieldPaint(themes.kestrelvanNew, plain, flat, kFonts);
  ASSERT_EQ(plain.fills.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plain.fills[i].color, border) << i;
  EXPECT_TRUE(plain.lines.empty() && plain.texts.empty());

  // The older theme leaves the field to the native look.
  RecordingPainter inherited;
  EXPECT_FALSE(DropDownFieldPaint(themes.kestrelvan, inherited, base, kFonts));
  EXPECT_TRUE(inherited.Empty());
}

// Shared caption request: a 300 by 200 frame, a caption band from y 2 to 30, a minimise button in
// state 1 and a close button in state 2.
FrameCaptionRequest Frame() {
  FrameCaptionRequest request;
  request.frame = {0, 0, 300, 200};
  request.caption = {2, 2, 298, 30};
  request.captionText = {30, 2, 200, 30};
  request.title = "Tamblet";
  request.buttons = {{CaptionButtonKind::kMinimize, {230, 4, 250, 24}, 1},
                     {CaptionButtonKind::kClose, {270, 4, 290, 24}, 2}};
  request.nonClientFont = CreateNonClientFont(FontSpec{"Caption", -12, 400});
  return request;
}

TEST(FrameCaptionPaint, StyledFrameInBrandBlueWithHandDrawnButtons) {
  Themes themes;
  RecordingPainter painter;
  EXPECT_TRUE(FrameCaptionPaint(themes.kestrelvanNew, painter, Frame()));
  // The gradient runs full width from the frame's top to the caption's bottom, 0 to 30. The first
  // three fills are the left, right and bottom edges below the caption, 2 pixels thick like the
  // caption's inset; four fills later come the two button faces, in the first colour
  // CaptionButtonColors gives for states 1 and 2.
  EXPECT_EQ(painter.gradients, (std::vector<RecordedGradient>{
                                   {{0, 0, 300, 30}, ToUiColor(kBrandBlue), ToUiColor(kDeepBlue)}}));
  const UiColor brand = ToUiColor(kBrandBlue);
  ASSERT_EQ(painter.fills.size(), 3u + 4u + 2u);
  EXPECT_EQ(painter.fills[0], (RecordedFill{{0, 30, 2, 200}, brand}));
  EXPECT_EQ(painter.fills[1], (RecordedFill{{298, 30, 300, 200}, brand}));
  EXPECT_EQ(painter.fills[2], (RecordedFill{{0, 198, 300, 200}, brand}));
  EXPECT_EQ(painter.fills[7], (RecordedFill{{230, 4, 250, 24}, ToUiColor(kDeepBlue)}));
  EXPECT_EQ(painter.fills[8], (RecordedFill{{270, 4, 290, 24}, ToUiColor(kWhite)}));  // hot
  // Minimise: a line across the middle of a centred 10-pixel square; close: its diagonals.
  ASSERT_EQ(painter.lines.size(), 3u);
  // Each glyph fits a 10-pixel square centred in its button: {230,4,250,24} has centre 240,14, so
  // the minimise line runs 235..245 at y 14, and the close diagonals span 275..285 by 9..19.
  EXPECT_EQ(painter.lines[0], (std::pair<UiPoint, UiPoint>{{235, 14}, {245, 14}}));
  EXPECT_EQ(painter.lines[1], (std::pair<UiPoint, UiPoint>{{275, 9}, {285, 19}}));
  EXPECT_EQ(painter.lines[2], (std::pair<UiPoint, UiPoint>{{285, 9}, {275, 19}}));
  EXPECT_EQ(painter.penColor, brand);  // the hot button's pen
  ASSERT_EQ(painter.texts.size(), 1u);
  EXPECT_EQ(painter.texts[0].text, "Tamblet");
  // The title is pale blue, centred and ellipsised, in the font given to CreateNonClientFont.
  EXPECT_EQ(painter.texts[0].color, ToUiColor(kPaleBlue));
  EXPECT_EQ(painter.texts[0].font, (FontSpec{"Caption", -12, 400}));
  EXPECT_EQ(painter.texts[0].align, UiTextAlign::kCentre);
  EXPECT_TRUE(painter.texts[0].ellipsis);
}

TEST(FrameCaptionPaint, WindowIconAndReadingOrderOfTheTitle) {
  Themes themes;
  // A 2 by 1 icon, four RGBA bytes per pixel.
  const widget_kit::UiImage icon{2, 1, {255, 0, 0, 255, 0, 255, 0, 128}};
  // Styled and classic frames alike, in either direction, pass the icon through unchanged and
  // carry the reading order to the title run.
  for (const bool styled : {true, false}) {
    for (const bool rightToLeft : {false, true}) {
      FrameCaptionRequest request = Frame();
      request.styled = styled;
      request.rightToLeft = rightToLeft;
      request.icon = icon;
      request.iconRect = {6, 6, 22, 22};
      RecordingPainter painter;
      EXPECT_TRUE(FrameCaptionPaint(themes.kestrelvanNew, painter, request));
      // The icon goes to its rectangle as it is; the painter scales it.
      ASSERT_EQ(painter.images.size(), 1u) << styled;
      EXPECT_EQ(painter.images[0].first, icon);
      EXPECT_EQ(painter.images[0].second, request.iconRect);
      ASSERT_EQ(painter.texts.size(), 1u);
      EXPECT_EQ(painter.texts[0].rightToLeft, rightToLeft) << styled;
    }
  }
  RecordingPainter noIcon;
  // Without an icon no image is drawn.
  FrameCaptionPaint(themes.kestrelvanNew, noIcon, Frame());
  EXPECT_TRUE(noIcon.images.empty());
}

TEST(FrameCaptionPaint, ClassicFrameWhenVisualStylesAreOff) {
  struct Case {
    const char* name;
    bool active;
    int bitsPerPixel;
    bool maximized;
    std::vector<RecordedGradient> gradients;
    std::size_t fills;
  };
  const UiRect caption = Frame().caption;
  // Classic frame: the whole frame is filled with the button-face number first; the caption's
  // gradient runs from 2 to 27 when active or 3 to 28 when inactive. An 8-bit screen gets one more
  // fill and no gradient, and a maximised frame has eight fewer fills.
  const Case cases[] = {
      {"active", true, 24, false, {{caption, Number(2), Number(27)}}, 1 + 8 + 2 * 5},
      {"inactive", false, 24, false, {{caption, Number(3), Number(28)}}, 1 + 8 + 2 * 5},
      {"8 bits", true, 8, false, {}, 1 + 1 + 8 + 2 * 5},
      {"maximised", true, 24, true, {{caption, Number(2), Number(27)}}, 1 + 2 * 5},
  };
  Themes themes;
  for (const Case& c : cases) {
    FrameCaptionRequest request = Frame();
    request.styled = false;
    request.active = c.active;
    request.bitsPerPixel = c.bitsPerPixel;
    request.maximized = c.maximized;
    // Without a font spec the title run's font is an empty FontSpec.
    request.nonClientFont = CreateNonClientFont(std::nullopt);
    RecordingPainter painter;
    EXPECT_TRUE(FrameCaptionPaint(themes.kestrelvanNew, painter, request)) << c.name;
    EXPECT_EQ(painter.fills[0], (RecordedFill{request.frame, Number(kButtonFace)})) << c.name;
    EXPECT_EQ(painter.gradients, c.gradients) << c.name;
    EXPECT_EQ(painter.fills.size(), c.fills) << c.name;
    ASSERT_EQ(painter.texts.size(), 1u);
    EXPECT_EQ(painter.texts[0].color, ToUiColor(kPaleBlue)) << c.name;  // 9 and 19 alike
    EXPECT_EQ(painter.texts[0].font, FontSpec{}) << c.name;
  }
  // The older theme never paints the frame, and New declines an unskinned one; neither records
  // anything.
  RecordingPainter inherited;
  EXPECT_FALSE(FrameCaptionPaint(themes.kestrelvan, inherited, Frame()));
  FrameCaptionRequest unskinned = Frame();
  unskinned.skinned = false;
  EXPECT_FALSE(FrameCaptionPaint(themes.kestrelvanNew, inherited, unskinned));
  EXPECT_TRUE(inherited.Empty());
}

}  // namespace
}  // namespace theme
