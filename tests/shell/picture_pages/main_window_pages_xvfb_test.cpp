// The main window's picture pages: made hidden, their size helpers, and the resize page's
// values saved with the window's own values and loaded back by the next window.
#include <gtest/gtest.h>

#include "shell/picture_pages/convert_page.h"
#include "shell/picture_pages/resize_page.h"
#include "shell/window/main_frame.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

using namespace xvfbtest;
using namespace picture_pages;

class MainWindowPagesTest : public MainWindowTest {
 protected:
  void Reopen() {
    frame_->SaveDialogSettings();
    frame_->Close(true);
    PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, std::chrono::seconds(5));
    MakeWindow();
  }
};

TEST_F(MainWindowPagesTest, PagesAreHiddenAndTheResizeValuesComeBack) {
  MakeWindow();
  EXPECT_FALSE(frame_->resizePage().IsShownOnScreen());
  EXPECT_FALSE(frame_->convertPage().IsShownOnScreen());
  // No picture in the preview: the reference size and a percent's target.
  EXPECT_EQ(frame_->GetReferenceWidth(), 1280u);
  EXPECT_EQ(frame_->GetReferenceHeight(), 1024u);
  frame_->resizePage().LoadSaved({50, 25, kPercent, kPixels});
  EXPECT_EQ(frame_->GetTargetWidth(), 1280u);
  EXPECT_EQ(frame_->GetTargetHeight(), 25u);

  Reopen();
  const ResizePageModel& loaded = frame_->resizePage().model();
  EXPECT_EQ(loaded.newWidth, 50u);
  EXPECT_EQ(loaded.newHeight, 25u);
  EXPECT_EQ(loaded.widthUnit, kPercent);
  EXPECT_EQ(loaded.heightUnit, kPixels);

  // KB in one list comes back as target-size mode.
  frame_->resizePage().LoadSaved({300, 200, kKiloBytes, kPixels});
  Reopen();
  EXPECT_TRUE(frame_->resizePage().model().IsTargetSizeMode());
  EXPECT_EQ(frame_->resizePage().model().newWidth, 300u);
  EXPECT_FALSE(frame_->resizePage().FindWindow(1020)->IsShown());
}

}  // namespace
