// The angle and canvas dialogs on an X server: Tab through every control, Enter stores and
// closes, Escape closes storing nothing, a value out of range keeps the dialog open, nothing
// is cut off, and a screenshot of each is kept in the build folder.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "services/app_settings.h"
#include "shell/picture_pages/angle_dialog.h"
#include "shell/picture_pages/canvas_dialog.h"
#include "shell/picture_pages/option_page_ids.h"
#include "tests/shell/picture_pages/page_xvfb_support.h"

namespace {

using namespace pagetest;
using namespace std::chrono_literals;
namespace ids = page_ids;

class AngleCanvasDialogsTest : public PageHostTest {
 protected:
  void SetUp() override {
    PageHostTest::SetUp();
    theSettings.Update([](BatchSettings& s) { s = BatchSettings(); });
    frame_->Show();
  }
  void Open(wxDialog* dialog) {
    dialog_ = dialog;
    page_ = dialog;
    dialog->Show();
    xvfbtest::PumpUntil([dialog] { return dialog->IsShownOnScreen(); }, 5s);
    xvfbtest::PumpFor(150ms);
  }
  // Types a key into a control and waits for the dialog to close.
  bool Closes(int focusId, int key) {
    Control(focusId).SetFocus();
    xvfbtest::PumpFor(100ms);
    Key(key);
    return xvfbtest::PumpUntil([this] { return !dialog_->IsShown(); }, 5s);
  }
  void SetText(int id, const wxString& text) { dynamic_cast<wxTextCtrl&>(Control(id)).ChangeValue(text); }
  void TearDown() override {
    if (dialog_ != nullptr) dialog_->Destroy();
    PageHostTest::TearDown();
  }
  wxDialog* dialog_ = nullptr;
};

TEST_F(AngleCanvasDialogsTest, AngleDialogWalksStoresOnEnterAndCancelsOnEscape) {
  theSettings.Update([](BatchSettings& s) {
    s.freeAngle = 30;
    s.angleInterpolation = 6;
    s.angleOverflow = 5;
  });
  Open(new CAngleDlg(frame_));
  EXPECT_EQ(dynamic_cast<wxTextCtrl&>(Control(ids::kAngleEdit)).GetValue(), "30");
  EXPECT_EQ(dynamic_cast<wxChoice&>(Control(ids::kOverflow)).GetSelection(), 0);
  // The toolkit puts Cancel before OK.
  const std::vector<int> order = {ids::kAngleEdit, ids::kKeepSize, wxID_CANCEL, wxID_OK};
  EXPECT_EQ(TabWalk(Control(ids::kAngleEdit), order), order);
  ExpectNothingCutOff(*dialog_);
  KeepScreenshot(*dialog_, "picture-dialog-angle");

  // Escape stores nothing.
  SetText(ids::kAngleEdit, "77");
  ASSERT_TRUE(Closes(ids::kAngleEdit, WXK_ESCAPE));
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.freeAngle; }), 30);
  dialog_->Destroy();

  // Out of range: the range message, the dialog stays and nothing is stored.
  Open(new CAngleDlg(frame_));
  xvfbtest::BoxCatcher boxes;
  SetText(ids::kAngleEdit, "360.5");
  Click(Control(wxID_OK));
  EXPECT_EQ(boxes.messages.size(), 1u);
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.freeAngle; }), 30);

  // Enter stores the truncated angle and the chosen transparent overflow.
  SetText(ids::kAngleEdit, "45.9");
  Select(Control(ids::kOverflow), 6);
  ASSERT_TRUE(Closes(ids::kAngleEdit, WXK_RETURN));
  const BatchSettings stored = theSettings.Snapshot();
  EXPECT_EQ(stored.freeAngle, 45);
  EXPECT_EQ(stored.angleOverflow, 3);
  EXPECT_EQ(stored.angleBackground, 6);
  EXPECT_EQ(stored.angleInterpolation, 1);
}

TEST_F(AngleCanvasDialogsTest, CanvasDialogUseBoxSizesAndStore) {
  Open(new CCanvasDlg(frame_));
  // Use Canvas Resize is off: everything else but OK and Cancel is disabled.
  for (const int id : {ids::kCanvasWidth, ids::kCanvasHeight, ids::kCanvasSizes, ids::kColorSample,
                       ids::kCanvasWidthSpin}) {
    EXPECT_FALSE(Control(id).IsEnabled()) << id;
  }
  Tick(Control(ids::kUseCanvas), true);
  const std::vector<int> order = {ids::kUseCanvas, ids::kCanvasWidth, ids::kCanvasHeight,
                                  ids::kColorSample, wxID_CANCEL, wxID_OK};
  EXPECT_EQ(TabWalk(Control(ids::kUseCanvas), order), order);
  ExpectNothingCutOff(*dialog_);
  KeepScreenshot(*dialog_, "picture-dialog-canvas");

  Select(Control(ids::kCanvasSizes), 14);
  EXPECT_EQ(dynamic_cast<wxTextCtrl&>(Control(ids::kCanvasWidth)).GetValue(), "1600");
  EXPECT_EQ(dynamic_cast<wxTextCtrl&>(Control(ids::kCanvasHeight)).GetValue(), "1050");
  EXPECT_EQ(dynamic_cast<wxChoice&>(Control(ids::kCanvasSizes)).GetSelection(), 0);
  static_cast<CCanvasDlg*>(dialog_)->SetColor(0x00336699);

  xvfbtest::BoxCatcher boxes;
  SetText(ids::kCanvasHeight, "0");
  Click(Control(wxID_OK));
  EXPECT_EQ(boxes.messages.size(), 1u);
  EXPECT_TRUE(dialog_->IsShown());
  SetText(ids::kCanvasHeight, "1050");

  // Unticked, OK still stores the sides and the colour.
  Tick(Control(ids::kUseCanvas), false);
  EXPECT_FALSE(Control(ids::kCanvasSizes).IsEnabled());
  ASSERT_TRUE(Closes(ids::kUseCanvas, WXK_RETURN));
  const BatchSettings stored = theSettings.Snapshot();
  EXPECT_EQ(stored.useCanvas, 0);
  EXPECT_EQ(stored.canvasWidth, 1600);
  EXPECT_EQ(stored.canvasHeight, 1050);
  EXPECT_EQ(stored.canvasColor, 0x00336699u);
}

}  // namespace
