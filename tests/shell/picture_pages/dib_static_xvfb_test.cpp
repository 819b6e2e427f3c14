// The preview control in a window: a queued load shows the picture fitted into the control
// and tells the parent, a failed load keeps what was shown, and a control without a window
// draws nothing.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "shell/picture_pages/dib_static.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;

// A picture, red at the left and blue at the right, written as PNG.
std::filesystem::path WritePicture(const std::filesystem::path& folder, std::uint32_t width, std::uint32_t height) {
  CxImage picture;
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3, 0);
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[(i / 3) % width < width / 2 ? i : i + 2] = 255;
  EXPECT_TRUE(picture.CreateFromRgb(width, height, std::move(rgb)));
  picture.SetXDPI(300);
  picture.SetYDPI(150);
  const auto path = folder / "picture.png";
  EXPECT_TRUE(picture.Save(path, imagekit::kFormatPng)) << picture.GetLastError();
  return path;
}

TEST(PreviewControl, AQueuedLoadIsShownFittedAndTheParentIsTold) {
  testsupport::ScratchFolder scratch;
  const auto path = WritePicture(scratch.path(), 800, 200);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "preview", wxPoint(40, 40), wxSize(500, 400));
  auto* panel = new wxPanel(frame);
  auto* control = new CDIBStatic(panel, 1104, wxPoint(10, 10), wxSize(402, 302));
  frame->Show();
  xvfbtest::PumpFor(100ms);
  int loaded = -1;
  long resolutions = 0;
  panel->Bind(wxEVT_THREAD, [&](wxThreadEvent& event) {
    loaded = event.GetInt();
    resolutions = event.GetExtraLong();
  }, window_ids::WM_PREVIEW_LOADED);

  control->QueueLoad(path);
  ASSERT_TRUE(xvfbtest::PumpUntil([&] { return loaded != -1; }, 60s));
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(resolutions, 300 | (150 << 16));
  EXPECT_EQ(control->generation(), 2u);
  EXPECT_EQ(control->pictureWidth(), 800u);
  EXPECT_EQ(control->pictureHeight(), 200u);
  EXPECT_DOUBLE_EQ(control->scaleX(), 0.5);
  EXPECT_DOUBLE_EQ(control->scaleY(), 1.5);
  EXPECT_EQ(control->picture().GetWidth(), 400u);
  EXPECT_EQ(control->picture().GetHeight(), 300u);

  // On the screen: the picture as 400 x 100 across the middle, white above it.
  xvfbtest::PumpFor(200ms);
  const auto shot = xvfbtest::ScreenshotPath("preview-control.png");
  xvfbtest::SaveScreenshot(*control, shot);
  wxImage image;
  ASSERT_TRUE(image.LoadFile(shot.string(), wxBITMAP_TYPE_PNG));
  const double scale = control->GetContentScaleFactor();
  const auto at = [&](int x, int y) {
    const int sx = static_cast<int>(x * scale), sy = static_cast<int>(y * scale);
    return wxColour(image.GetRed(sx, sy), image.GetGreen(sx, sy), image.GetBlue(sx, sy));
  };
  EXPECT_EQ(at(100, 30), *wxWHITE);
  EXPECT_GT(at(100, 151).Red(), 200);
  EXPECT_GT(at(300, 151).Blue(), 200);

  // A failed load tells the parent and keeps the picture.
  loaded = -1;
  control->QueueLoad(scratch.path() / "missing.png");
  ASSERT_TRUE(xvfbtest::PumpUntil([&] { return loaded != -1; }, 60s));
  EXPECT_EQ(loaded, 0);
  EXPECT_FALSE(control->LoadImageSync(scratch.path() / "missing.png"));
  EXPECT_EQ(control->pictureWidth(), 800u);
  EXPECT_TRUE(control->HasPicture());
  frame->Destroy();
  xvfbtest::PumpFor(50ms);
}

TEST(PreviewControl, WithoutAWindowItKeepsTheSizeAndDrawsNothing) {
  testsupport::ScratchFolder scratch;
  const auto path = WritePicture(scratch.path(), 64, 32);
  CDIBStatic control;
  EXPECT_FALSE(control.IsAttached());
  EXPECT_TRUE(control.LoadImageSync(path));
  EXPECT_EQ(control.pictureWidth(), 64u);
  control.Refresh();
  control.QueueLoad(path);
  control.StopLoader();
}

}  // namespace
