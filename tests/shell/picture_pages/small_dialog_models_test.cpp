// The rename dialog's settings mapping and the preview dialog's window and canvas.
#include <gtest/gtest.h>

#include "shell/picture_pages/preview_dialog_geometry.h"
#include "shell/picture_pages/rename_dialog_model.h"

namespace picture_pages {
namespace {

TEST(RenameDialogModel, SettingsAreShownAndStoredBackWithinTheirFields) {
  BatchSettings settings;
  settings.usePrefix = 1;
  settings.prefix = L"pre_";
  settings.suffix = L"_suf";
  settings.caseMode = 2;
  RenameValues values = RenameFromSettings(settings);
  EXPECT_TRUE(values.usePrefix);
  EXPECT_FALSE(values.useSuffix);
  EXPECT_EQ(values.caseMode, 2);

  values.useSuffix = true;
  values.usePrefix = false;
  values.prefix = std::wstring(300, L'p');
  // A character outside the BMP is two UTF-16 units and is never split.
  values.suffix = std::wstring(258, L's') + L"\U0001F600";
  values.caseMode = 1;
  StoreRename(values, settings);
  EXPECT_EQ(settings.usePrefix, 0);
  EXPECT_EQ(settings.useSuffix, 1);
  EXPECT_EQ(settings.prefix, std::wstring(259, L'p'));
  EXPECT_EQ(settings.suffix, std::wstring(258, L's'));
  EXPECT_EQ(settings.caseMode, 1);

  // A case the list does not hold shows no entry and stays.
  settings.caseMode = 7;
  values = RenameFromSettings(settings);
  EXPECT_EQ(values.caseMode, -1);
  StoreRename(values, settings);
  EXPECT_EQ(settings.caseMode, 7);
}

TEST(PreviewDialogGeometry, WindowPlacement) {
  struct Case {
    std::uint32_t width, height;
    PreviewRect window;
  };
  const Case cases[] = {
      {2000, 1000, {0, 0, 1920, 1080}},   // too wide: the whole screen
      {1000, 1080, {0, 0, 1920, 1080}},   // as high as the screen
      {30, 20, {935, 515, 50, 50}},       // at least 50 a side, centred
      {0, 0, {935, 515, 50, 50}},         // no picture: still a window
      {800, 600, {560, 240, 800, 600}},
  };
  for (const Case& c : cases) {
    const PreviewRect window = PlacePreviewWindow(c.width, c.height, 1920, 1080);
    EXPECT_EQ(window, c.window) << c.width;
  }
}

TEST(PreviewDialogGeometry, CanvasKeepsThePicturesShape) {
  struct Case {
    std::uint32_t width, height;
    int clientWidth, clientHeight;
    PreviewRect canvas;
  };
  const Case cases[] = {
      {2000, 1000, 1920, 1040, {0, 40, 1920, 960}},  // as wide as the client, centred vertically
      {500, 1000, 800, 600, {250, 0, 300, 600}},     // as high, centred across at the top
      {0, 10, 800, 600, {0, 0, 0, 0}},               // no picture: empty canvas
  };
  for (const Case& c : cases) {
    const PreviewRect canvas = FitPreviewCanvas(c.width, c.height, c.clientWidth, c.clientHeight);
    EXPECT_EQ(canvas, c.canvas) << c.width;
  }
}

}  // namespace
}  // namespace picture_pages
