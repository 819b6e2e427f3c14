/*
 * Carries out the orientation, colour and watermark settings on a decoded picture in a fixed
 * order. That order is orientation, grayscale, histogram stretch, a depth raise when needed, the
 * text watermark and then the logo. It also supplies colour helpers for 0x00BBGGRR values and the
 * tests that tell a caller whether the effects may run after a resample.
 */
#include "picture/image_effects.h"

#include <optional>

#include "imagekit/ops/colour_depth.h"
#include "imagekit/ops/free_rotation.h"
#include "imagekit/ops/histogram.h"
#include "imagekit/ops/orientation.h"
#include "picture/watermark_logo.h"
#include "picture/watermark_text.h"

using namespace imagekit;

void TurnByExifOrientation(CxImage& image, std::int32_t orientation) {
  switch (orientation) {
    case 2: Mirror(image); break;
    case 3: Rotate180(image); break;
    case 4: Flip(image); break;
    // Orientations 5 and 7 combine a quarter turn with a left-right mirror, applied in that order.
    case 5: RotateRight(image); Mirror(image); break;
    case 6: RotateRight(image); break;
    case 7: RotateLeft(image); Mirror(image); break;
    case 8: RotateLeft(image); break;
    default: break;
  }
}

namespace {

// Quarter turns down to 0: an angle that is not a multiple of 90 ends one turn back.
void TurnByAngle(CxImage& image, std::int32_t angle) {
  // The angle is widened to 64 bits so the subtraction and addition cannot overflow. For example,
  // 100 gives right, right, left: one net right turn. Negative angles turn left.
  std::int64_t remaining = angle;
  while (remaining > 0) {
    RotateRight(image);
    remaining -= 90;
  }
  while (remaining < 0) {
    RotateLeft(image);
    remaining += 90;
  }
}

std::optional<RgbQuad> FreeRotationCorners(const CxImage& image, std::int32_t background) {
  // 0 is the colour of the bottom-left pixel, 1 black with alpha 0.
  if (background == 0) return image.GetPixelColor(0, image.GetHeight() - 1);
  if (background == 1) return RgbQuad{0, 0, 0, 0};
  // Any other background value sets no replacement colour and leaves the corners to Rotate's
  // default.
  return std::nullopt;
}

void RotateFreely(CxImage& image, const BatchSettings& settings) {
  RotateOptions options;
  options.interpolation = settings.angleInterpolation;
  options.overflow = settings.angleOverflow;
  options.replacement = FreeRotationCorners(image, settings.angleBackground);
  options.optimizeRightAngles = true;
  options.keepSize = settings.angleKeepSize != 0;
  Rotate(image, static_cast<float>(settings.freeAngle), options);
}

void Orient(CxImage& image, const BatchSettings& settings) {
  // With automatic rotation on, only the EXIF orientation is applied. The manual angle, the flips
  // and the free rotation are skipped.
  if (settings.autoRotate != 0) {
    TurnByExifOrientation(image, image.GetExifOrientation());
    return;
  }
  // The manual steps run in a fixed order: quarter turns, then the vertical flip, then the
  // horizontal mirror, then the free rotation.
  TurnByAngle(image, settings.rotateAngle);
  if (settings.flipVertical != 0) Flip(image);
  if (settings.flipHorizontal != 0) Mirror(image);
  if (settings.freeAngle != 0) RotateFreely(image, settings);
}

// Coloured text cannot be drawn into a palette; GIF pictures keep theirs.
void RaiseDepthForText(CxImage& image, const WatermarkSettings& text) {
  const bool greyText = IsGreyColor(text.backgroundColor) && IsGreyColor(text.textColor);
  // Only pictures of 8 bits per pixel or fewer are raised to 24 bits, and only when either text
  // colour is not grey.
  if (!greyText && image.GetBpp() <= 8 && image.GetType() != kFormatGif) IncreaseBpp(image, 24);
}

}  // namespace

bool IsGreyColor(std::uint32_t colour) {
  const RgbQuad rgb = RgbFromColorRef(colour);
  return rgb.r == rgb.g && rgb.g == rgb.b;
}

// The top byte is masked off, so 0xFF000000 also counts as black.
bool IsBlackColor(std::uint32_t colour) { return (colour & 0xFFFFFFu) == 0; }

RgbQuad RgbFromColorRef(std::uint32_t colour) {
  // The low byte is red. For example, 0x00336699 gives red 0x99, green 0x66, blue 0x33 and alpha
  // 255.
  return RgbQuad{static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                 static_cast<std::uint8_t>((colour >> 16) & 0xFF), 255};
}

bool EffectsKeepScale(const BatchSettings& settings) {
  // Grayscale and the two flips are not tested, so they do not stop the effects from following a
  // resample.
  return settings.autoRotate == 0 && settings.rotateAngle == 0 && settings.freeAngle == 0 &&
         settings.textWatermark.text.empty() && settings.logoWatermark.imagePath.empty();
}

bool EffectsFollowResample(const BatchSettings& settings) {
  return EffectsKeepScale(settings) && settings.normalizeColors == 0;
}

void ApplyImageEffects(CxImage& image, double scaleX, double scaleY) {
  // The global settings are snapshotted once, so every step of this call sees the same values.
  ApplyImageEffects(image, scaleX, scaleY, theSettings.Snapshot());
}

void ApplyImageEffects(CxImage& image, double scaleX, double scaleY, const BatchSettings& settings) {
  // An invalid image is left untouched, and no step runs.
  if (!image.IsValid()) return;
  Orient(image, settings);
  if (settings.grayscale != 0) GrayScale(image);
  if (settings.normalizeColors != 0) HistogramStretch(image, 0);
  RaiseDepthForText(image, settings.textWatermark);
  // The text watermark is scaled by the vertical factor only, while the logo uses both factors.
  DrawTextWatermark(image, settings.textWatermark, scaleY);
  DrawLogoWatermark(image, settings.logoWatermark, scaleX, scaleY);
}
