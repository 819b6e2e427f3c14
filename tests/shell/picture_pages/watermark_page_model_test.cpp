// The watermark pages' changes to their records, the Clear button's state and the sheet's
// restore on cancel.
#include <gtest/gtest.h>

#include "shell/picture_pages/watermark_page_model.h"
#include "shell/picture_pages/watermark_session.h"

namespace picture_pages {
namespace {

// The test runs once for the text page and once for the logo page. Each run gives the other page's
// record some text, so the last check shows that Clear on one page leaves the sibling record
// alone.
TEST(WatermarkPageModelTest, TypingEnablesClearAndClearEmptiesBothFields) {
  for (const bool textPage : {true, false}) {
    BatchSettings settings;
    (textPage ? settings.logoWatermark : settings.textWatermark).text = L"other record";
    WatermarkPageModel page(settings, textPage);
    page.Initialise();
    EXPECT_FALSE(page.clearEnabled());
    page.TextChanged(L"(c) 2026");
    EXPECT_TRUE(page.clearEnabled());
    // Emptying the text disables Clear again, so the button follows what the field holds now
    // rather than staying on once it has been enabled.
    page.TextChanged(L"");
    EXPECT_FALSE(page.clearEnabled());
    page.TextChanged(L"x");
    // Both text and an image are set before Clear, so the checks below show Clear empties both
    // fields on either page, even the field that page does not show.
    ASSERT_TRUE(page.ImagePicked("/pictures/logo.png"));
    page.Clear();
    EXPECT_FALSE(page.clearEnabled());
    EXPECT_TRUE(page.Record().text.empty());
    EXPECT_TRUE(page.Record().imagePath.empty());
    EXPECT_TRUE(page.imagePathValue().empty());
    EXPECT_EQ((textPage ? settings.logoWatermark : settings.textWatermark).text, L"other record");
  }
}

// The stored record is cut to 999 units while textValue keeps all 1200, so the field's contents
// and the record may differ in length.
TEST(WatermarkPageModelTest, TextIsCutTo999Units) {
  BatchSettings settings;
  WatermarkPageModel page(settings, true);
  page.TextChanged(std::wstring(1200, L'a'));
  EXPECT_EQ(settings.textWatermark.text.size(), 999u);
  EXPECT_EQ(page.textValue().size(), 1200u);
  // A character outside the first plane counts two units and is not split.
  page.TextChanged(std::wstring(998, L'a') + L"\U0001F600");
  // 998 units plus a two-unit pair makes 1000, which is over 999. The whole pair is dropped,
  // leaving 998 units rather than 999 units with half a character.
  EXPECT_EQ(settings.textWatermark.text, std::wstring(998, L'a'));
}

// Extensions match without regard to case, so .JPG is taken. The long paths are 1+250+6 = 257
// units, which is taken, and 1+260+6 = 267 units, which is refused.
TEST(WatermarkPageModelTest, OnlyKnownPictureNamesThatFitAreTaken) {
  struct Case {
    std::filesystem::path path;
    bool taken;
  };
  const Case cases[] = {{"/p/logo.png", true},
                        {"/p/logo.JPG", true},
                        {"/p/notes.txt", false},
                        {"/p/no-extension", false},
                        {"/" + std::string(250, 'd') + "/l.png", true},  // 257 units
                        {"/" + std::string(260, 'd') + "/l.png", false}};
  // Each case starts from a record holding /before.png and skips Initialise. A refused path must
  // leave that value in place and leave Clear disabled, even though the record is not empty.
  for (const Case& c : cases) {
    BatchSettings settings;
    settings.logoWatermark.imagePath = "/before.png";
    WatermarkPageModel page(settings, false);
    EXPECT_EQ(page.ImagePicked(c.path), c.taken) << c.path;
    EXPECT_EQ(page.clearEnabled(), c.taken);
    EXPECT_EQ(settings.logoWatermark.imagePath, c.taken ? c.path : "/before.png");
  }
}

// OffsetsChanged before Initialise is ignored and offsetX stays at its default 0. The same call
// after Initialise writes both offsets.
TEST(WatermarkPageModelTest, OffsetsWaitForInitialisation) {
  BatchSettings settings;
  WatermarkPageModel page(settings, true);
  page.OffsetsChanged(12, -7);
  EXPECT_EQ(settings.textWatermark.offsetX, 0);
  page.Initialise();
  page.OffsetsChanged(12, -7);
  EXPECT_EQ(settings.textWatermark.offsetX, 12);
  EXPECT_EQ(settings.textWatermark.offsetY, -7);
}

TEST(WatermarkPageModelTest, HandlersWriteTheirFields) {
  BatchSettings settings;
  WatermarkPageModel page(settings, true);
  page.Initialise();
  // The label is built from the default record's face name and point size.
  EXPECT_EQ(page.FontLabel(), L"Arial, 14");
  EXPECT_FALSE(page.swatchShown());
  page.BackgroundBoxChanged(true);
  EXPECT_TRUE(page.swatchShown());
  page.BackgroundBoxChanged(false);
  EXPECT_EQ(settings.textWatermark.useBackground, 0);
  page.TransparencyChanged(35);
  page.PositionChanged(6);
  page.AlignChanged(2);
  page.BackgroundColorChosen(0x00123456);
  LogicalFont font = settings.textWatermark.font;
  font.faceName = L"DejaVu Sans";
  // The size argument is in tenths of a point. 105 is stored as fontSize 10, not rounded up to 11,
  // and the label shows the same 10.
  page.FontChosen(font, 105, 0x000000FF);
  const WatermarkSettings& w = settings.textWatermark;
  EXPECT_EQ(w.transparency, 35);
  EXPECT_EQ(w.position, 6);
  EXPECT_EQ(w.align, 2);
  EXPECT_EQ(w.backgroundColor, 0x00123456u);
  EXPECT_EQ(w.fontSize, 10);  // 10.5 points
  EXPECT_EQ(w.textColor, 0x000000FFu);
  EXPECT_EQ(page.FontLabel(), L"DejaVu Sans, 10");
  // The logo record still equals its default, so handlers on the text page write only the text
  // record.
  EXPECT_EQ(settings.logoWatermark, DefaultLogoWatermark());
}

// Initialise returns true for a logo page whose record has an image and false for a text page
// whose record has text. In both cases it enables Clear and copies the record's value into the
// page's field.
TEST(WatermarkPageModelTest, InitialisationTakesTheRecord) {
  BatchSettings settings;
  settings.logoWatermark.imagePath = "/p/logo.bmp";
  WatermarkPageModel logo(settings, false);
  EXPECT_TRUE(logo.Initialise());
  EXPECT_TRUE(logo.clearEnabled());
  EXPECT_EQ(logo.imagePathValue(), "/p/logo.bmp");
  settings.textWatermark.text = L"kept";
  WatermarkPageModel text(settings, true);
  EXPECT_FALSE(text.Initialise());
  EXPECT_TRUE(text.clearEnabled());
  EXPECT_EQ(text.textValue(), L"kept");
}

// The callback's result is passed through. On false, the whole BatchSettings goes back to its
// value before the call, including jpegQuality, which no page edits. On true, the edits stay.
TEST(WatermarkSessionTest, AnyEndButOkRestoresTheWholeRecord) {
  BatchSettings settings;
  settings.jpegQuality = 77;
  const BatchSettings before = settings;
  const auto edit = [&] {
    WatermarkPageModel text(settings, true);
    WatermarkPageModel logo(settings, false);
    text.TextChanged(L"draft");
    logo.ImagePicked("/p/logo.png");
    settings.jpegQuality = 10;
  };
  EXPECT_FALSE(RunWithSettingsRestored(settings, [&] {
    edit();
    return false;
  }));
  EXPECT_EQ(settings.textWatermark, before.textWatermark);
  EXPECT_EQ(settings.logoWatermark, before.logoWatermark);
  EXPECT_EQ(settings.jpegQuality, 77);
  EXPECT_TRUE(RunWithSettingsRestored(settings, [&] {
    edit();
    return true;
  }));
  EXPECT_EQ(settings.textWatermark.text, L"draft");
}

}  // namespace
}  // namespace picture_pages
