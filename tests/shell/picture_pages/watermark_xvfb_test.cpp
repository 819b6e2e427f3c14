// The watermark sheet on an X server: its pages' controls and keyboard, the preview showing
// the text and the logo where a converted file has them, and the sheet's cancel putting
// every setting back.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/bookctrl.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "services/app_settings.h"
#include "shell/app/picture_converter.h"
#include "shell/picture_pages/dib_static.h"
#include "shell/picture_pages/option_page_ids.h"
#include "shell/picture_pages/preview_geometry.h"
#include "shell/picture_pages/watermark_page.h"
#include "shell/picture_pages/watermark_sheet.h"
#include "tests/shell/picture_pages/page_xvfb_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace pagetest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace ids = page_ids;

// A box of pixels in an image: left, top, right, bottom, inclusive; empty when right < left.
struct Box {
  // The box starts inverted, so the first matching pixel sets all four sides through min and max.
  // A scan with no match leaves it Empty.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
};

// Every pixel is visited row by row, and the box grows to cover each one that match accepts. The
// result is the bounding box of all matches, not of one connected shape.
template <typename Match>
Box FindBox(const wxImage& image, const Match& match) {
  Box box;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (!match(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
  }
  return box;
}

// The channel sum must be under 200. Black text at 0+0+0 passes, and the white picture at 765
// fails.
bool Dark(unsigned char r, unsigned char g, unsigned char b) { return r + g + b < 200; }
// Only strong red with little green or blue passes. This matches the 255,0,0 logo but neither the
// white picture nor dark text.
bool Red(unsigned char r, unsigned char g, unsigned char b) { return r > 180 && g < 80 && b < 80; }

// A failed save is recorded as a non-fatal test failure, and the path is still returned.
fs::path SolidPicture(const fs::path& file, int width, int height, unsigned char r, unsigned char g,
                      unsigned char b) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), r, g, b);
  EXPECT_TRUE(image.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
  return file;
}

class WatermarkSheetTest : public PageHostTest {
 protected:
  // The shared settings are reset to defaults before each test, so one test's watermark edits
  // cannot reach the next. The frame is shown before any sheet is parented to it.
  void SetUp() override {
    PageHostTest::SetUp();
    theSettings.Update([](BatchSettings& s) { s = BatchSettings(); });
    frame_->Show();
    picture_ = SolidPicture(scratch_.path() / "white.png", 800, 600, 255, 255, 255);
    logo_ = SolidPicture(scratch_.path() / "logo.png", 100, 80, 255, 0, 0);
  }
  // The sheet is shown modeless so the test can drive it. Events are pumped until it is on screen,
  // with a 5 second cap, then for 200 ms more so layout and painting settle.
  void Open() {
    sheet_ = new CWatermarkDlg("Watermarks", frame_, picture_);
    page_ = sheet_;
    sheet_->Show();
    xvfbtest::PumpUntil([this] { return sheet_->IsShownOnScreen(); }, 5s);
    xvfbtest::PumpFor(200ms);
  }
  // sheet_ stays null when a test never calls Open. Destroy is used rather than delete because the
  // sheet is a top-level window.
  void TearDown() override {
    if (sheet_ != nullptr) sheet_->Destroy();
    PageHostTest::TearDown();
  }
  // The full-size picture converted with the settings as they stand.
  wxImage Converted() {
    // The output size equals the 800x600 white picture, so only the watermarks make the converted
    // file differ from a blank one. It is written as PNG into its own out folder.
    ConverterOptions options;
    options.input = picture_.wstring();
    options.outFolder = (scratch_.path() / "out").wstring();
    options.outFormat = L"png";
    options.width = 800;
    options.height = 600;
    fs::create_directories(options.outFolder);
    // The snapshot is what the sheet's controls have written to the shared settings so far.
    BatchSettings settings = theSettings.Snapshot();
    const ConverterOutcome outcome = ConvertPicture(options, settings);
    EXPECT_TRUE(outcome.converted) << outcome.error;
    wxImage image;
    EXPECT_TRUE(image.LoadFile(BuildConverterOutputPath(options.input, options), wxBITMAP_TYPE_PNG));
    return image;
  }

  testsupport::ScratchFolder scratch_;
  fs::path picture_;
  fs::path logo_;
  CWatermarkDlg* sheet_ = nullptr;
};

TEST_F(WatermarkSheetTest, TextPageWalksItsControlsAndClearFollowsTheText) {
  Open();
  CWatermarkPage& text = sheet_->textPage();
  EXPECT_TRUE(text.preview().HasPicture());
  EXPECT_FALSE(text.FindWindow(ids::kLogoImage)->IsShown());
  EXPECT_FALSE(text.FindWindow(ids::kSwatch)->IsShown());
  EXPECT_FALSE(text.FindWindow(ids::kClear)->IsEnabled());
  // Every stop in the expected Tab order, starting from the text field.
  const std::vector<int> order = {ids::kText,          ids::kAlignLeft, ids::kAlignCenter,
                                  ids::kAlignRight,    ids::kFont,      ids::kBackgroundBox,
                                  ids::kTransparency,  ids::kOffsetX,   ids::kOffsetY};
  const std::vector<int> walked = TabWalk(*text.FindWindow(ids::kText), order);
  // Tab in the multi-line text moves on; the order is the page's reading order.
  EXPECT_EQ(walked, order);
  // The whole sheet must lie inside the first display's client area.
  EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(sheet_->GetScreenRect()));
  ExpectNothingCutOff(*sheet_);
  KeepScreenshot(*sheet_, "picture-sheet-watermark-text");

  // SetValue raises the change event, so Clear and the shared settings update without any key
  // presses.
  auto& edit = dynamic_cast<wxTextCtrl&>(*text.FindWindow(ids::kText));
  edit.SetValue("(c) 2026");
  EXPECT_TRUE(text.FindWindow(ids::kClear)->IsEnabled());
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.textWatermark.text; }), L"(c) 2026");
  edit.SetValue("");
  EXPECT_FALSE(text.FindWindow(ids::kClear)->IsEnabled());
  Tick(*text.FindWindow(ids::kBackgroundBox), true);
  EXPECT_TRUE(text.FindWindow(ids::kSwatch)->IsShown());
  Tick(*text.FindWindow(ids::kBackgroundBox), false);
  EXPECT_FALSE(text.FindWindow(ids::kSwatch)->IsShown());
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.textWatermark.useBackground; }), 0);
  // The offset field's text is parsed as a signed number and written straight to the record.
  dynamic_cast<wxTextCtrl&>(*text.FindWindow(ids::kOffsetX)).SetValue("-12");
  EXPECT_EQ(theSettings.Read([](const BatchSettings& s) { return s.textWatermark.offsetX; }), -12);

  // The logo page is set up when first shown.
  sheet_->GetBookCtrl()->SetSelection(1);
  xvfbtest::PumpFor(200ms);
  CWatermarkPage& logo = sheet_->logoPage();
  // Selecting the page is what initialises it; before that its model would ignore offset changes.
  EXPECT_TRUE(logo.model().initialised());
  EXPECT_FALSE(logo.FindWindow(ids::kText)->IsShown());
  EXPECT_TRUE(logo.FindWindow(ids::kLogoImage)->IsShown());
  ExpectNothingCutOff(*sheet_);
  KeepScreenshot(*sheet_, "picture-sheet-watermark-logo");
  // TakeImagePath is given the path as a file picker would return it, and it loads the logo into
  // the page's picture.
  logo.TakeImagePath(logo_);
  EXPECT_TRUE(logo.logo().HasPicture());
  EXPECT_TRUE(logo.FindWindow(ids::kClear)->IsEnabled());
  // Clicking Clear empties the logo path in the shared settings, not just in the page.
  Click(*logo.FindWindow(ids::kClear));
  EXPECT_TRUE(theSettings.Read([](const BatchSettings& s) { return s.logoWatermark.imagePath.empty(); }));

  // Escape closes the sheet.
  logo.FindWindow(ids::kLogoImage)->SetFocus();
  Key(WXK_ESCAPE);
  // PumpUntil returns whether the sheet was hidden within 5 seconds, so a sheet that ignores
  // Escape fails here.
  EXPECT_TRUE(xvfbtest::PumpUntil([this] { return !sheet_->IsShown(); }, 5s));
}

TEST_F(WatermarkSheetTest, PreviewShowsTextAndLogoWhereTheConvertedFileHasThem) {
  // Above scale 1.5 the screenshot pixels no longer map one to one onto the picture coordinates
  // computed below.
  if (frame_->GetContentScaleFactor() > 1.5) GTEST_SKIP() << "compared at scale 1";
  theSettings.Update([](BatchSettings& s) {
    // Transparency 0 keeps the text and logo at full colour, so Dark and Red still pick them out
    // in both images.
    s.textWatermark.font.height = -64;
    s.textWatermark.transparency = 0;
    s.textWatermark.position = 4;  // bottom left
    s.logoWatermark.transparency = 0;
    s.logoWatermark.position = 2;  // top right
  });
  Open();
  // The logo page is selected before its image is set, because it is set up on first show. The
  // text page is selected again so its preview, showing both marks, is the one captured.
  dynamic_cast<wxTextCtrl&>(*sheet_->textPage().FindWindow(ids::kText)).SetValue("MARK");
  sheet_->GetBookCtrl()->SetSelection(1);
  sheet_->logoPage().TakeImagePath(logo_);
  sheet_->GetBookCtrl()->SetSelection(0);
  xvfbtest::PumpFor(300ms);

  CDIBStatic& preview = sheet_->textPage().preview();
  const fs::path shot = scratch_.path() / "preview.png";
  xvfbtest::SaveScreenshot(preview, shot);
  wxImage shown;
  ASSERT_TRUE(shown.LoadFile(shot.string(), wxBITMAP_TYPE_PNG));
  const wxImage converted = Converted();
  ASSERT_TRUE(converted.IsOk());

  // Where the preview draws the picture: the converted file's boxes mapped into it.
  const wxSize client = preview.GetClientSize();
  // The picture's rectangle inside the preview is recomputed with the same helpers the preview
  // uses.
  const picture_pages::PreviewFit fit = picture_pages::FitPreview(client.x, client.y, 0, 0);
  const picture_pages::PreviewRect target = picture_pages::PreviewTarget(
      fit.width, fit.height, preview.picture().GetWidth(), preview.picture().GetHeight());
  // For example, a target 400 pixels wide over the 800-pixel converted file gives a scale of 0.5.
  // Both axes use this one factor.
  const double scale = static_cast<double>(target.width) / converted.GetWidth();
  // Each side of a box in the converted file is scaled, truncated, moved by the target's origin,
  // and shifted by one pixel into preview coordinates.
  const auto mapped = [&](const Box& box) {
    return Box{1 + target.x + static_cast<int>(box.left * scale), 1 + target.y + static_cast<int>(box.top * scale),
               1 + target.x + static_cast<int>(box.right * scale), 1 + target.y + static_cast<int>(box.bottom * scale)};
  };
  // The same pair of matchers runs over both images, once for the text and once for the logo.
  for (const auto& [name, match] : {std::pair{"text", &Dark}, std::pair{"logo", &Red}}) {
    const Box expected = mapped(FindBox(converted, match));
    const Box seen = FindBox(shown, match);
    ASSERT_FALSE(expected.Empty()) << name;
    ASSERT_FALSE(seen.Empty()) << name;
    // Each side may be off by at least 4 pixels, or by a fifth of the expected box's width if that
    // is larger. A 100-pixel-wide box allows 20. The same slack is used on the vertical sides.
    const int slack = std::max(4, (expected.right - expected.left) / 5);
    EXPECT_NEAR(seen.left, expected.left, slack) << name;
    EXPECT_NEAR(seen.right, expected.right, slack) << name;
    EXPECT_NEAR(seen.top, expected.top, slack) << name;
    EXPECT_NEAR(seen.bottom, expected.bottom, slack) << name;
  }
}

// Ends the sheet at once with Cancel, after changing its pages as a user would.
class CancelSheet : public wxModalDialogHook {
 public:
  // The hook is registered for the object's lifetime only, so it affects just the dialogs shown
  // while the object is in scope.
  explicit CancelSheet(fs::path logo) : logo_(std::move(logo)) { Register(); }
  ~CancelSheet() override { Unregister(); }
  bool ran = false;

 protected:
  // Enter runs before a modal dialog is shown. Returning wxID_NONE lets any other dialog show
  // normally.
  int Enter(wxDialog* dialog) override {
    auto* sheet = dynamic_cast<CWatermarkDlg*>(dialog);
    if (sheet == nullptr) return wxID_NONE;
    dynamic_cast<wxTextCtrl&>(*sheet->textPage().FindWindow(ids::kText)).SetValue("draft");
    sheet->GetBookCtrl()->SetSelection(1);
    sheet->logoPage().TakeImagePath(logo_);
    ran = true;
    // Any other value ends ShowModal at once with that result, so the sheet closes as if Cancel
    // had been pressed after the edits above.
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}

 private:
  fs::path logo_;
};

TEST_F(WatermarkSheetTest, CancelPutsEverySettingBack) {
  // jpegQuality lies outside both watermark records. Checking it afterwards shows that cancel
  // restores all the settings, not only the pages' records.
  theSettings.Update([](BatchSettings& s) { s.jpegQuality = 66; });
  const BatchSettings before = theSettings.Snapshot();
  {
    CancelSheet cancel(logo_);
    RunWatermarkSheet(frame_, picture_);
    // This proves the hook really edited the sheet. The closing brace unregisters the hook before
    // the settings are read.
    ASSERT_TRUE(cancel.ran);
  }
  const BatchSettings after = theSettings.Snapshot();
  EXPECT_EQ(after.textWatermark, before.textWatermark);
  EXPECT_EQ(after.logoWatermark, before.logoWatermark);
  EXPECT_EQ(after.jpegQuality, 66);
}

}  // namespace
