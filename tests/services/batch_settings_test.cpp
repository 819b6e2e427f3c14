/*
 * Checks BatchSettings read from a settings store supplied by the SettingsTest fixture: that a
 * store holding no batch values gives the expected defaults for locale, theme, image output,
 * canvas and both watermarks, and that copy construction and assignment give copies that share
 * nothing with the original.
 */
#include <gtest/gtest.h>

#include "services/app_settings.h"
#include "tests/services/settings_fixture.h"

namespace {

using BatchSettingsTest = SettingsTest;

TEST_F(BatchSettingsTest, AFreshRecordHoldsTheDefaults) {
  // The store holds only an innolan entry, so every other field read below comes from its default.
  Store(L"innolan", platform::StringValue(L"german"));
  const BatchSettings settings(store);
  EXPECT_EQ(settings.locale, L"Deutsch");
  EXPECT_EQ(settings.themeName, L"KestrelvanNew");
  EXPECT_EQ(settings.darkToobar, 1);
  // Summing the fields whose default is zero checks them in one expectation.
  EXPECT_EQ(settings.darkTheme + settings.colorTheme + settings.disableAI + settings.disableUpdates +
                settings.onceMajorUpdate,
            0);
  EXPECT_EQ(settings.lastUpdate, 0);
  EXPECT_TRUE(settings.installerLanguage.empty() && settings.partnerCode.empty() &&
              settings.programShort.empty() && settings.partnerCompaignInfo.empty());
  EXPECT_EQ(settings.canvasWidth, 1280);
  EXPECT_EQ(settings.canvasHeight, 1024);
  EXPECT_EQ(settings.canvasColor, 0u);
  EXPECT_EQ(settings.interpolation, 5);
  EXPECT_EQ(settings.jpegQuality, 90);
  EXPECT_EQ(settings.xDpi, 100);
  EXPECT_EQ(settings.yDpi, 100);
  EXPECT_EQ(settings.tiffCompression, 1);
  EXPECT_EQ(settings.pstIncludeImages, 1);
  EXPECT_EQ(settings.rotateAngle + settings.caseMode + settings.resizeWidth + settings.resizeHeight +
                settings.targetSizeKB + settings.pstFormat + settings.pstExportMode + settings.useCanvas,
            0);
  EXPECT_TRUE(settings.prefix.empty() && settings.suffix.empty());

  const WatermarkSettings& text = settings.textWatermark;
  EXPECT_EQ(text.font.faceName, L"Arial");
  EXPECT_EQ(text.font.height, -19);
  EXPECT_EQ(text.font.weight, 400);
  EXPECT_EQ(text.font.outPrecision, 3);
  EXPECT_EQ(text.font.clipPrecision, 2);
  EXPECT_EQ(text.font.quality, 1);
  EXPECT_EQ(text.font.pitchAndFamily, 0x22);
  EXPECT_EQ(text.font.width + text.font.escapement + text.font.orientation + text.font.italic +
                text.font.underline + text.font.strikeOut + text.font.charSet,
            0);
  EXPECT_EQ(text.fontSize, 14);
  EXPECT_EQ(text.transparency, 70);
  EXPECT_EQ(text.backgroundColor, 0xFFFFFFu);
  EXPECT_EQ(text.position, 4);
  EXPECT_EQ(text.align, 0);
  EXPECT_TRUE(text.text.empty() && text.imagePath.empty());

  WatermarkSettings logo;
  logo.transparency = 20;
  logo.position = 6;
  // The logo watermark must equal a default WatermarkSettings except for transparency 20 and
  // position 6, so it differs from the text watermark's defaults.
  EXPECT_EQ(settings.logoWatermark, logo);
}

TEST_F(BatchSettingsTest, CopiesAreWholeAndIndependent) {
  BatchSettings original(store);
  original.locale = L"Français";
  original.prefix = L"pre-";
  original.textWatermark.text = L"© me";
  original.logoWatermark.imagePath = "/logos/logo.png";
  original.canvasWidth = 640;

  BatchSettings copy(original);
  // Assignment is tried on an object already built from the store, so it has to overwrite values
  // rather than fill empty ones.
  BatchSettings assigned(store);
  assigned = original;
  for (BatchSettings* duplicate : {&copy, &assigned}) {
    EXPECT_EQ(duplicate->locale, L"Français");
    EXPECT_EQ(duplicate->prefix, L"pre-");
    EXPECT_EQ(duplicate->textWatermark, original.textWatermark);
    EXPECT_EQ(duplicate->logoWatermark, original.logoWatermark);
    EXPECT_EQ(duplicate->canvasWidth, 640);
    // Changing each duplicate, including the nested font and watermark strings, must leave the
    // original as it was, which fails if any member is shared between copies.
    duplicate->locale = L"Dansk";
    duplicate->prefix += L"more";
    duplicate->textWatermark.text = L"changed";
    duplicate->textWatermark.font.faceName = L"Courier";
    duplicate->logoWatermark.imagePath = "/elsewhere.png";
  }
  EXPECT_EQ(original.locale, L"Français");
  EXPECT_EQ(original.prefix, L"pre-");
  EXPECT_EQ(original.textWatermark.text, L"© me");
  EXPECT_EQ(original.textWatermark.font.faceName, L"Arial");
  EXPECT_EQ(original.logoWatermark.imagePath, "/logos/logo.png");
}

}  // namespace
