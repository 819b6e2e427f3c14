// The thumbnail strip on an X server: cells laid out with their pictures and size lines, the
// hover lift, selection by clicks that every top-level window hears with the cell's path,
// the scroll bars moving the cells, and the 1000-cell limit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "imagekit/image.h"
#include "platform/text.h"
#include "shell/window/thumbnail_button.h"
#include "shell/window/thumbnail_strip.h"
#include "tests/shell/window/xvfb_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace xvfbtest;

// Fills each row with a blue channel that climbs with x and wraps at 256, so the columns differ; a
// failed save is recorded as a test failure, but the path is still returned.
fs::path WritePicture(const fs::path& folder, const std::string& name, std::uint32_t width, std::uint32_t height) {
  CxImage image;
  image.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) image.SetPixelColor(x, y, {40, 90, static_cast<std::uint8_t>(x % 256), 255});
  }
  const fs::path path = folder / name;
  EXPECT_TRUE(image.Save(path, imagekit::kFormatPng));
  return path;
}

// Each test gets a fresh 560 x 420 frame holding a 520 x 300 strip; clicks are heard on the frame,
// the top-level window, and each click's string is collected in clicked_ in order.
class ThumbnailStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(560, 420));
    strip_ = new CThumbNailControl(frame_, wxID_ANY);
    strip_->SetSize(0, 0, 520, 300);
    frame_->Bind(wxEVT_THUMBNAIL_LCLICKED, [this](wxCommandEvent& event) { clicked_.push_back(event.GetString()); });
    frame_->Show();
    // The mouse input later needs the frame mapped; the wait is capped at five seconds and its
    // result is not checked.
    PumpUntil([this] { return frame_->IsShownOnScreen(); }, std::chrono::seconds(5));
  }
  void TearDown() override {
    // Destroy only schedules the deletion, so events are pumped until no top-level window is left;
    // otherwise the next test could start with this frame alive.
    frame_->Destroy();
    PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, std::chrono::seconds(5));
  }

  testsupport::ScratchFolder scratch_;
  wxFrame* frame_ = nullptr;
  CThumbNailControl* strip_ = nullptr;
  std::vector<wxString> clicked_;
};

TEST_F(ThumbnailStripTest, CellsLoadInViewAndAHoveredCellIsSelectedByClicks) {
  // With seven cells this gives the three rows checked below, and the fourth cell (index 3) opens
  // the second line at y 128.
  EXPECT_EQ(strip_->SetCellSize(160, 120), 3);
  std::vector<fs::path> pictures;
  for (int i = 0; i < 5; ++i) pictures.push_back(WritePicture(scratch_.path(), "p" + std::to_string(i) + ".png", 400, 300));
  pictures.push_back(WritePicture(scratch_.path(), "tall.png", 300, 400));
  for (const fs::path& picture : pictures) strip_->AddThumbnail(platform::Utf8ToWide(picture.string()), true, true);
  strip_->AddThumbnail(L"/nowhere/notes.txt", true, true);  // no picture format: no cell
  std::ofstream(scratch_.path() / "broken.png") << "not a picture";
  strip_->AddThumbnail(platform::Utf8ToWide((scratch_.path() / "broken.png").string()), true, true);
  // The six real pictures and the broken PNG each get a cell; only the text file got none.
  ASSERT_EQ(strip_->buttons().size(), 7u);
  EXPECT_EQ(strip_->cellCount(), 7);
  EXPECT_EQ(strip_->rows(), 3);
  EXPECT_EQ(strip_->buttons()[3]->GetPosition(), wxPoint(4, 128));

  // The loader starts only after every cell exists; the wait ends once no cell is still in the
  // requested state, loaded or failed.
  strip_->StartLoaderThread();
  const auto& cells = strip_->buttons();
  ASSERT_TRUE(PumpUntil([&] {
    for (const CThumbnailButton* cell : cells) {
      if (cell->loadState() == CThumbnailButton::LoadState::kRequested) return false;
    }
    return true;
  }));
  EXPECT_TRUE(cells[0]->IsLoaded());
  EXPECT_EQ(cells[0]->box(), (thumbs::StripBox{120, 67}));
  EXPECT_EQ(cells[0]->SizeLine(), L"400 x 300 24 bit");
  EXPECT_EQ(cells[5]->box(), (thumbs::StripBox{90, 67}));
  EXPECT_EQ(cells[6]->loadState(), CThumbnailButton::LoadState::kFailed);  // not tried again
  EXPECT_EQ(cells[6]->SizeLine(), L"");

  CThumbnailButton& cell = *cells[1];
  const wxPoint laidOut = cell.GetPosition();
  wxUIActionSimulator input;
  // Moving to a point inside the cell starts the hover that lifts it.
  input.MouseMove(cell.ClientToScreen(wxPoint(60, 60)));
  ASSERT_TRUE(PumpUntil([&] { return cell.IsHovering(); }, std::chrono::seconds(10)));
  EXPECT_EQ(cell.GetPosition(), laidOut - wxPoint(2, 2)) << "the hovered cell lifts";
  input.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return clicked_.size() == 1; }, std::chrono::seconds(10)));
  EXPECT_TRUE(cell.IsSelected());
  EXPECT_EQ(clicked_[0], platform::Utf8ToWide(pictures[1].string()));
  SaveScreenshot(*frame_, ScreenshotPath("thumbnail-strip.png"));
  PumpFor(std::chrono::milliseconds(700));  // apart: a double click is eaten
  input.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return clicked_.size() == 2; }, std::chrono::seconds(10)));
  // A second separate click on the same cell clears its selection, and every click still reaches
  // the frame.
  EXPECT_FALSE(cell.IsSelected());
  PumpFor(std::chrono::milliseconds(700));  // apart: a double click is eaten
  input.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return clicked_.size() == 3; }, std::chrono::seconds(10)));
  // The bottom right of the frame lies below the 300-high strip, so the hover ends and the cell
  // drops back.
  input.MouseMove(frame_->ClientToScreen(wxPoint(540, 400)));
  ASSERT_TRUE(PumpUntil([&] { return !cell.IsHovering(); }, std::chrono::seconds(10)));
  EXPECT_EQ(cell.GetPosition(), laidOut);

  // After three clicks (selected, cleared, selected) only this cell is selected, so one cell goes.
  strip_->RemoveSelected();
  EXPECT_EQ(strip_->buttons().size(), 6u);
  EXPECT_EQ(strip_->cellCount(), 6);

  // In a lower strip the two rows overflow; the scroll bar moves the cells.
  strip_->SetSize(520, 200);
  // At 200 high the strip holds less than its two rows, so the scroll bars are worked out anew
  // before the page-down event.
  strip_->UpdateScrollBars();
  wxScrollWinEvent down(wxEVT_SCROLLWIN_PAGEDOWN, 0, wxVERTICAL);
  strip_->GetEventHandler()->ProcessEvent(down);
  EXPECT_EQ(strip_->offset().y, -20);
  // The cells move by the strip's offset: the first row's top margin of 4 becomes 4 - 20.
  EXPECT_EQ(strip_->buttons()[0]->GetPosition().y, 4 - 20);
  // The loader thread is stopped here, before TearDown destroys the frame and the strip with it.
  strip_->StopLoaderThread();
}

TEST_F(ThumbnailStripTest, PathsBeyondTheThousandthCellWaitAndANewCellSizeStartsOver) {
  strip_->SetCellSize(100, 100);
  // The 1001st path gets no cell; it waits in pending while cellCount counts it with the 1000
  // cells.
  for (int i = 0; i < 1001; ++i) strip_->AddThumbnail(L"/p/" + std::to_wstring(i) + L".png", false, false);
  EXPECT_EQ(strip_->buttons().size(), 1000u);
  EXPECT_EQ(strip_->cellCount(), 1001);
  EXPECT_EQ(strip_->pending(), std::vector<std::wstring>{L"/p/1000.png"});
  // A new cell size drops the cells and the waiting paths alike.
  strip_->SetCellSize(160, 120);
  EXPECT_TRUE(strip_->buttons().empty());
  EXPECT_TRUE(strip_->pending().empty());
  EXPECT_EQ(strip_->cellCount(), 0);
  strip_->FitToParent(10, 100);  // clamped at 0, never negative
  EXPECT_EQ(strip_->GetSize(), wxSize(0, 0));
}

}  // namespace
