// The resize, rotate, effects and convert pages on an X server: their controls and
// settings, Tab through every control, Enter and Escape closing nothing, nothing cut off, and
// a screenshot of each kept in the build folder.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "services/app_settings.h"
#include "shell/picture_pages/convert_page.h"
#include "shell/picture_pages/effects_page.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/resize_page.h"
#include "shell/picture_pages/rename_dialog.h"
#include "shell/picture_pages/rotate_page.h"
#include "shell/picture_pages/tools_page.h"
#include "shell/picture_pages/watermark_sheet.h"
#include "tests/shell/picture_pages/page_xvfb_support.h"

namespace {

using namespace pagetest;
using namespace std::chrono_literals;
namespace ids = page_ids;

// The pages under test write into the shared theSettings, and redraws_ counts the redraw callbacks
// handed to them.
class OptionPagesTest : public PageHostTest {
 protected:
  void SetUp() override {
    PageHostTest::SetUp();
    // The settings are reset to defaults because the pages change shared settings and the tests
    // compare exact values, such as -90 after three right turns from 0.
    theSettings.Update([](BatchSettings& s) { s = BatchSettings(); });
  }
  // Enter and Escape in a page leave the window open (Enter still toggles a focused box).
  void ExpectKeysCloseNothing(wxWindow& focus) {
    focus.SetFocus();
    xvfbtest::PumpFor(100ms);
    // Escape goes first and Enter second. The check only needs the frame to still be shown after
    // both keys.
    Key(WXK_ESCAPE);
    Key(WXK_RETURN);
    EXPECT_TRUE(frame_->IsShown());
  }
  // A dynamic_cast to a reference throws std::bad_cast if the id belongs to some other control
  // type.
  wxString Text(int id) { return dynamic_cast<wxTextCtrl&>(Control(id)).GetValue(); }
  int redraws_ = 0;
};

TEST_F(OptionPagesTest, ResizePageWalksItsControlsAndSwitchesIntoTargetSize) {
  // The size callback returns an empty PictureSize, as if no picture were loaded, so the edits
  // show the 1280 x 1024 reference size.
  auto* page = new CPageResize(frame_, [] { return picture_pages::PictureSize{}; }, [] {});
  ShowPage(page);
  EXPECT_EQ(Text(ids::kWidthEdit), "1280");
  EXPECT_EQ(Text(ids::kHeightEdit), "1024");
  const std::vector<int> order = {ids::kWidthEdit,    ids::kHeightEdit,   ids::kKeepAspect,
                                  ids::kHeightPriority, ids::kSwitchSides, ids::kSmartCrop,
                                  ids::kDoNotEnlarge, ids::kCanvasButton};
  // TabWalk starts at the width edit and returns the ids that Tab visits. The expected order runs
  // through the boxes and ends at the canvas button.
  EXPECT_EQ(TabWalk(Control(ids::kWidthEdit), order), order);
  ExpectKeysCloseNothing(Control(ids::kWidthEdit));
  ExpectNothingCutOff(*frame_);
  KeepScreenshot(*frame_, "picture-page-resize");

  // The 50 % preset, then pixels again: 50 % of the reference width.
  Select(Control(ids::kSizePresets), 26);
  // After preset 26, the width edit shows 50, the height unit stays at entry 0, and the preset
  // list goes back to entry 0.
  EXPECT_EQ(Text(ids::kWidthEdit), "50");
  EXPECT_EQ(dynamic_cast<wxChoice&>(Control(ids::kHeightUnit)).GetSelection(), 0);
  EXPECT_EQ(dynamic_cast<wxChoice&>(Control(ids::kSizePresets)).GetSelection(), 0);
  Select(Control(ids::kWidthUnit), 1);
  // Width unit entry 1 turns 50 % of the 1280 reference width into 640.
  EXPECT_EQ(Text(ids::kWidthEdit), "640");

  // KB: the height row goes, the boxes and the canvas button are disabled, the label says so.
  Select(Control(ids::kHeightUnit), 2);
  // Choosing KB in the height list also moves the width list to KB, because target-size mode takes
  // both lists at once.
  EXPECT_EQ(dynamic_cast<wxChoice&>(Control(ids::kWidthUnit)).GetSelection(), 2);
  EXPECT_FALSE(Control(ids::kHeightEdit).IsShown());
  EXPECT_FALSE(Control(ids::kKeepAspect).IsEnabled());
  EXPECT_FALSE(Control(ids::kCanvasButton).IsEnabled());
  EXPECT_EQ(Control(ids::kWidthLabel).GetLabel(), "Target size, KB");
  // In KB mode the preset list is rebuilt with 9 entries instead of 36, and preset 6 puts 1024 in
  // the width edit.
  EXPECT_EQ(dynamic_cast<wxChoice&>(Control(ids::kSizePresets)).GetCount(), 9u);
  Select(Control(ids::kSizePresets), 6);
  EXPECT_EQ(Text(ids::kWidthEdit), "1024");
  BatchSettings settings;
  // ApplyTo writes the KB mode into the settings as useTargetSize 1 and puts the width edit's
  // number into targetSizeKB.
  page->model().ApplyTo(settings);
  EXPECT_EQ(settings.useTargetSize, 1);
  EXPECT_EQ(settings.targetSizeKB, 1024);
  KeepScreenshot(*frame_, "picture-page-resize-target");

  // Going back to width unit entry 0 brings back the height row, shows 100 in the width edit and
  // restores all 36 presets.
  Select(Control(ids::kWidthUnit), 0);
  EXPECT_TRUE(Control(ids::kHeightEdit).IsShown());
  EXPECT_EQ(Text(ids::kWidthEdit), "100");
  EXPECT_EQ(dynamic_cast<wxChoice&>(Control(ids::kSizePresets)).GetCount(), 36u);
}

// A width above 10000 is refused while it is typed: a message naming the limit appears, and the
// model keeps 1280. A valid value reaches the model at once.
TEST_F(OptionPagesTest, ResizePageRefusesAWidthAboveTheRangeAtOnce) {
  auto* page = new CPageResize(frame_, [] { return picture_pages::PictureSize{}; }, [] {});
  ShowPage(page);
  xvfbtest::BoxCatcher boxes;
  Control(ids::kWidthEdit).SetFocus();
  dynamic_cast<wxTextCtrl&>(Control(ids::kWidthEdit)).SetValue("10001");
  xvfbtest::PumpFor(100ms);
  ASSERT_FALSE(boxes.messages.empty());
  EXPECT_TRUE(boxes.messages.back().Contains("10000")) << boxes.messages.back();
  EXPECT_EQ(page->model().newWidth, 1280u);
  dynamic_cast<wxTextCtrl&>(Control(ids::kWidthEdit)).SetValue("640");
  EXPECT_EQ(page->model().newWidth, 640u);
  // Letters do not go in.
  Control(ids::kWidthEdit).SetFocus();
  xvfbtest::PumpFor(100ms);
  dynamic_cast<wxTextCtrl&>(Control(ids::kWidthEdit)).SetInsertionPointEnd();
  // The message count is taken before the keys. The letter is dropped without a message, and the
  // digit is added to make 6405, which is in range.
  const std::size_t shown = boxes.messages.size();
  Key('x');
  Key('5');
  EXPECT_EQ(Text(ids::kWidthEdit), "6405");
  EXPECT_EQ(boxes.messages.size(), shown);
}

TEST_F(OptionPagesTest, ResizePageSmartCropLocksAspectAndCanvas) {
  ShowPage(new CPageResize(frame_, [] { return picture_pages::PictureSize{}; }, [] {}));
  // Ticking smart crop clears and disables keep aspect, and also disables height priority and the
  // canvas button.
  Tick(Control(ids::kSmartCrop), true);
  EXPECT_FALSE(dynamic_cast<wxCheckBox&>(Control(ids::kKeepAspect)).GetValue());
  EXPECT_FALSE(Control(ids::kKeepAspect).IsEnabled());
  EXPECT_FALSE(Control(ids::kHeightPriority).IsEnabled());
  EXPECT_FALSE(Control(ids::kCanvasButton).IsEnabled());
}

TEST_F(OptionPagesTest, RotatePageTurnsAndAutoRotateLocksTheButtons) {
  ShowPage(new CPageRoate(frame_, [this] { ++redraws_; }));
  const std::vector<int> order = {ids::kRotateLeft, ids::kRotateRight, ids::kMirror,
                                  ids::kFlip,       ids::kFreeAngle,   ids::kAutoRotate};
  EXPECT_EQ(TabWalk(Control(ids::kRotateLeft), order), order);
  ExpectNothingCutOff(*frame_);
  KeepScreenshot(*frame_, "picture-page-rotate");
  Click(Control(ids::kRotateRight));
  Click(Control(ids::kRotateRight));
  Click(Control(ids::kRotateRight));
  Click(Control(ids::kMirror));
  // Three right turns from 0 go 90, 180, -90, and the mirror click sets flipHorizontal. Each of
  // the four clicks calls the redraw callback once.
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.rotateAngle; }), -90);
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.flipHorizontal; }), 1);
  EXPECT_EQ(redraws_, 4);
  // The auto-rotate tick disables all five turn and flip controls but costs only one redraw, which
  // makes 5.
  Tick(Control(ids::kAutoRotate), true);
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.autoRotate; }), 1);
  for (const int id : {ids::kRotateLeft, ids::kRotateRight, ids::kMirror, ids::kFlip, ids::kFreeAngle}) {
    EXPECT_FALSE(Control(id).IsEnabled()) << id;
  }
  EXPECT_EQ(redraws_, 5);
  Tick(Control(ids::kAutoRotate), false);
  EXPECT_TRUE(Control(ids::kFreeAngle).IsEnabled());
  ExpectKeysCloseNothing(Control(ids::kAutoRotate));
}

TEST_F(OptionPagesTest, EffectsPageBoxesMoveWithTheirSettings) {
  ShowPage(new CPageEffects(frame_, [this] { ++redraws_; }));
  const std::vector<int> order = {ids::kGrayscale, ids::kNormalize};
  EXPECT_EQ(TabWalk(Control(ids::kGrayscale), order), order);
  ExpectNothingCutOff(*frame_);
  KeepScreenshot(*frame_, "picture-page-effects");
  Control(ids::kGrayscale).SetFocus();
  // Space on the focused box toggles it the same way a click would. The space and the Normalize
  // tick each redraw once, which makes 2.
  Key(WXK_SPACE);
  EXPECT_TRUE(dynamic_cast<wxCheckBox&>(Control(ids::kGrayscale)).GetValue());
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.grayscale; }), 1);
  Tick(Control(ids::kNormalize), true);
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.normalizeColors; }), 1);
  EXPECT_EQ(redraws_, 2);
  ExpectKeysCloseNothing(Control(ids::kNormalize));
}

TEST_F(OptionPagesTest, ConvertPageStoresSavesAndTellsThePanel) {
  int applied = 0;
  // The callback counts each change the page applies: the combine radio makes 1, and the format
  // and page-break changes bring it to 3.
  ShowPage(new CPageConvert(frame_, [&applied] { ++applied; }));
  xvfbtest::PumpFor(100ms);
  const std::vector<int> order = {ids::kEachMailRadio, ids::kIncludeImages, ids::kMergeSingle,
                                  ids::kPageBreak};
  EXPECT_EQ(TabWalk(Control(ids::kEachMailRadio), order), order);
  ExpectNothingCutOff(*frame_);
  KeepScreenshot(*frame_, "picture-page-convert");

  Tick(Control(ids::kCombineRadio), true);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.pstExportMode; }), 1);
  Select(Control(ids::kFormat), 2);
  Tick(Control(ids::kPageBreak), true);
  BatchSettings stored;
  // Load reads the saved values rather than theSettings, so this passes only if the page saved
  // each change as it was made.
  stored.Load();
  EXPECT_EQ(stored.pstExportMode, 1);
  EXPECT_EQ(stored.pstFormat, 2);
  EXPECT_EQ(stored.mailPageBreak, 1);
  EXPECT_EQ(applied, 3);
  // The Output group holds its rows.
  const wxRect group = Control(ids::kOutputGroup).GetRect();
  // Every row in the Tab order must lie wholly inside the Output group's rectangle.
  for (const int id : order) EXPECT_TRUE(group.Contains(Control(id).GetRect())) << id;
  ExpectKeysCloseNothing(Control(ids::kMergeSingle));
}

// Names the modal dialogs that open and ends each at once with Cancel.
class DialogSpy : public wxModalDialogHook {
 public:
  // The hook is registered in the constructor and unregistered in the destructor, so it only
  // catches dialogs while the spy is alive.
  DialogSpy() { Register(); }
  ~DialogSpy() override { Unregister(); }
  std::vector<std::string> opened;

 protected:
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<CRenameDialog*>(dialog) != nullptr) opened.push_back("rename");
    if (dynamic_cast<CWatermarkDlg*>(dialog) != nullptr) opened.push_back("watermarks");
    // When a modal hook's Enter returns anything other than wxID_NONE, wxWidgets does not show the
    // dialog, and ShowModal returns that value, here Cancel.
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

TEST_F(OptionPagesTest, ToolsPageOpensRenameAndWatermarksOnceAPictureLoaded) {
  // The path callback returns an empty path. The Watermarks button stays disabled until
  // SetPictureLoaded(true).
  auto* page = new CPageTools(frame_, [] { return std::filesystem::path(); });
  ShowPage(page);
  EXPECT_FALSE(Control(ids::kWatermarks).IsEnabled());
  page->SetPictureLoaded(true);
  const std::vector<int> order = {ids::kRenameFiles, ids::kWatermarks};
  EXPECT_EQ(TabWalk(Control(ids::kRenameFiles), order), order);
  ExpectNothingCutOff(*frame_);
  KeepScreenshot(*frame_, "picture-page-tools");
  DialogSpy spy;
  Click(Control(ids::kRenameFiles));
  Click(Control(ids::kWatermarks));
  // The spy records the dialogs in click order, rename first and then watermarks.
  EXPECT_EQ(spy.opened, (std::vector<std::string>{"rename", "watermarks"}));
  page->SetPictureLoaded(false);
  EXPECT_FALSE(Control(ids::kWatermarks).IsEnabled());
}

}  // namespace
