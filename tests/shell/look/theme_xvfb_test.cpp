// The themes' painting on a device context of the X server: the frame's icon and the reading
// order of its title, and the tool-bar button with a caption below its icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "shell/theme/funny_tool_button.h"
#include "shell/theme/funny_tool_button_look.h"
#include "shell/theme/theme_painters.h"
#include "shell/widget_kit/ui_draw.h"
#include "tests/shell/look/pixel_at.h"
#include "tests/shell/window/xvfb_support.h"

namespace theme {
namespace {

using namespace std::chrono_literals;
using widget_kit::PixelAt;
using widget_kit::UiColor;
using widget_kit::UiImage;
using widget_kit::WxUiPainter;

// Builds a square, fully opaque icon, four RGBA bytes per pixel, row after row.
UiImage SolidIcon(int side, UiColor color) {
  UiImage icon{side, side, {}};
  for (int i = 0; i < side * side; ++i) {
    icon.rgba.insert(icon.rgba.end(), {color.red, color.green, color.blue, 255});
  }
  return icon;
}

constexpr UiColor kRed{255, 0, 0};
constexpr UiColor kGreen{0, 255, 0};

// Paints on a black bitmap of the given size and answers its pixels.
template <typename PaintFn>
wxImage PaintedImage(int width, int height, PaintFn paint) {
  // The memory DC closes at the end of the inner block, so the bitmap is released before it is
  // converted; the black background lets any painted colour stand out.
  wxBitmap bitmap(width, height, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    WxUiPainter painter(dc);
    paint(painter);
  }
  return bitmap.ConvertToImage();
}

const CExtPaintManagerKestrelvanNew& NewTheme() {
  // One theme shared by all tests; every colour number gives ColorRef 0 and the table is never set
  // up.
  static const CExtPaintManagerKestrelvanNew theme([](int) { return ColorRef{0}; });
  return theme;
}

// A 40-pixel-high frame whose caption is inset 2 pixels, with the title area from x 40 to 10
// pixels before the right edge and a 16-pixel font.
FrameCaptionRequest CaptionOnly(int width) {
  FrameCaptionRequest frame;
  frame.frame = {0, 0, width, 40};
  frame.caption = {2, 2, width - 2, 38};
  frame.captionText = {40, 2, width - 10, 38};
  frame.nonClientFont = FontSpec{"", -16, 400};
  return frame;
}

// How much of the title's pale ink lies in the left and in the right half of its extent.
struct InkHalves {
  int left = 0;
  int right = 0;
};
// Counts, per column, the pixels with red above 150, which separates the pale title from the blue
// caption. It then splits the span from the first to the last inked column in half, the middle
// column going to the right half; with no ink both halves stay zero.
InkHalves TitleInk(const wxImage& image) {
  std::vector<int> columns(static_cast<std::size_t>(image.GetWidth()), 0);
  for (int x = 0; x < image.GetWidth(); ++x) {
    for (int y = 0; y < image.GetHeight(); ++y) columns[x] += PixelAt(image, x, y).red > 150;
  }
  const auto first = std::find_if(columns.begin(), columns.end(), [](int n) { return n > 0; });
  const auto last = std::find_if(columns.rbegin(), columns.rend(), [](int n) { return n > 0; });
  if (first == columns.end()) return {};
  const auto end = last.base();
  const auto middle = first + (end - first) / 2;
  InkHalves halves;
  for (auto it = first; it != end; ++it) (it < middle ? halves.left : halves.right) += *it;
  return halves;
}

TEST(ThemeOnADeviceContext, RightToLeftTitleReadsRightToLeft) {
  // Dense letters, then neutral dots: read right to left, the dots go to the left.
  for (const bool rightToLeft : {false, true}) {
    FrameCaptionRequest frame = CaptionOnly(400);
    frame.title = "MMMMMMMMMM............";
    frame.rightToLeft = rightToLeft;
    const wxImage image = PaintedImage(400, 40, [&](WxUiPainter& painter) {
      ASSERT_TRUE(FrameCaptionPaint(NewTheme(), painter, frame));
    });
    const InkHalves ink = TitleInk(image);
    ASSERT_GT(ink.left + ink.right, 0) << rightToLeft;
    // Most ink must lie on the letters' side, more than twice the other half, so a few stray
    // pixels cannot decide the direction.
    if (rightToLeft) {
      EXPECT_GT(ink.right, 2 * ink.left) << ink.left << " " << ink.right;
    } else {
      EXPECT_GT(ink.left, 2 * ink.right) << ink.left << " " << ink.right;
    }
  }
}

TEST(ThemeOnADeviceContext, WindowIconScaledIntoItsRectangle) {
  FrameCaptionRequest frame = CaptionOnly(200);
  frame.icon = SolidIcon(16, kRed);
  frame.iconRect = {6, 8, 30, 32};  // 24 pixels: scaled up
  const wxImage image = PaintedImage(200, 40, [&](WxUiPainter& painter) {
    FrameCaptionPaint(NewTheme(), painter, frame);
  });
  // Resampling may shift a channel by a step or two.
  const auto red = [](UiColor pixel) {
    return pixel.red > 245 && pixel.green < 10 && pixel.blue < 10;
  };
  // The 16-pixel icon is scaled to the 24 by 24 rectangle, whose last pixel is 29,31; the probes
  // take three corners and the centre.
  for (const auto& [x, y] : {std::pair{6, 8}, {29, 31}, {18, 20}, {29, 8}}) {
    EXPECT_TRUE(red(PixelAt(image, x, y))) << x << "," << y;
  }
  // Around it the caption's blue.
  EXPECT_EQ(PixelAt(image, 31, 20).red, 0);
  EXPECT_EQ(PixelAt(image, 18, 33).red, 0);
  EXPECT_EQ(PixelAt(image, 5, 20).red, 0);
}

TEST(ThemeOnADeviceContext, ToolButtonFaceCaptionAndIcon) {
  const UiImage icon = SolidIcon(16, kGreen);
  const UiColor brand = ToUiColor(kBrandBlue);
  const UiColor light = ToUiColor(kLightBlue);
  const UiColor white = ToUiColor(kWhite);
  struct Case {
    const char* name;
    bool hot;
    bool pushed;
    UiColor edge;
    UiColor face;
    bool whiteCaption;
  };
  // A normal button has brand-blue edge and face; hot turns the edge white and the face light
  // blue; pushed turns the face white under a dark caption.
  const Case cases[] = {{"normal", false, false, brand, brand, true},
                        {"hot", true, false, white, light, true},
                        {"pushed", true, true, brand, white, false}};
  for (const Case& c : cases) {
    FunnyToolButtonFace face;
    face.rect = {0, 0, 80, 60};
    face.caption = "Open";
    face.icon = &icon;
    face.hot = c.hot;
    face.pushed = c.pushed;
    int band = 0;
    const wxImage image = PaintedImage(80, 60, [&](WxUiPainter& painter) {
      // The caption band is the text height plus 4, measured by the same painter; the icon is
      // probed at the centre of the area above it.
      band = painter.MeasureText(face.caption, {}).height + 4;
      FunnyToolButtonPaint(painter, face);
    });
    EXPECT_EQ(PixelAt(image, 0, 0), c.edge) << c.name;
    EXPECT_EQ(PixelAt(image, 2, 2), c.face) << c.name;
    EXPECT_EQ(PixelAt(image, 40, (60 - band) / 2), kGreen) << c.name;
    // The caption's ink in the band below the icon.
    int ink = 0;
    // Scans the band except its last row and two columns at each side, counting white pixels for a
    // white caption and low-red ones for the dark one.
    for (int y = 60 - band; y < 59; ++y) {
      for (int x = 2; x < 78; ++x) {
        const UiColor pixel = PixelAt(image, x, y);
        ink += c.whiteCaption ? pixel.red > 200 && pixel.blue > 200 : pixel.red < 60;
      }
    }
    EXPECT_GT(ink, 10) << c.name;
  }
}

TEST(ThemeOnADeviceContext, ToolButtonMakesRoomForItsCaptionAndShowsTheSecondIcon) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "button", wxPoint(50, 50), wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  frame->Show();
  auto* button = new CFunnyToolButton(panel, wxID_ANY, "Open folder", SolidIcon(16, kGreen));
  wxSize text;
  {
    wxClientDC dc(button);
    dc.SetFont(button->GetFont());
    text = dc.GetTextExtent("Open folder");
  }
  // The best width is 6 more than the icon or the text, whichever is wider; the height is the icon
  // plus 6, the text height and 4 more.
  EXPECT_EQ(button->GetBestSize(),
            wxSize(std::max(16 + 6, text.GetWidth() + 6), 16 + 6 + text.GetHeight() + 4));
  // A second icon replaces the shown one, and the best size grows with it.
  button->SetSecondIcon(SolidIcon(40, kRed));
  EXPECT_EQ(button->ShownIcon().width, 40);
  const wxSize best = button->GetBestSize();
  EXPECT_EQ(best, wxSize(std::max(40 + 6, text.GetWidth() + 6), 40 + 6 + text.GetHeight() + 4));
  button->SetSize(best);
  // Pumping events lets the resized button repaint before the screenshot is taken.
  xvfbtest::PumpFor(150ms);
  const auto file = xvfbtest::ScreenshotPath("theme-tool-button.png");
  xvfbtest::SaveScreenshot(*button, file);
  wxImage shot;
  ASSERT_TRUE(shot.LoadFile(file.string(), wxBITMAP_TYPE_PNG));
  EXPECT_EQ(PixelAt(shot, 1, 1), ToUiColor(kBrandBlue));
  // The corner is brand blue, and the middle column at y 23 shows the red second icon.
  EXPECT_EQ(PixelAt(shot, best.GetWidth() / 2, 23), kRed);
  // An empty second icon shows the first again.
  button->SetSecondIcon({});
  EXPECT_EQ(button->ShownIcon().width, 16);
  frame->Destroy();
  xvfbtest::PumpFor(50ms);
}

}  // namespace
}  // namespace theme
