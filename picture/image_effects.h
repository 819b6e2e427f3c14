// Applies the picture settings that are not about size or output to one picture: turning,
// flipping, free rotation, grayscale, normalising, and the text and logo watermarks.
#pragma once

#include <cstdint>

#include "imagekit/image.h"
#include "services/app_settings.h"

// Applies the settings of theSettings in place. scaleX and scaleY are the factors by which
// the caller shrank the picture (1.0 for a full-size picture), so that the watermarks keep
// their size relative to it. A step the kit cannot do leaves the picture as that step left
// it; the remaining steps still run.
void ApplyImageEffects(CxImage& image, double scaleX, double scaleY);
// The same with the given settings.
void ApplyImageEffects(CxImage& image, double scaleX, double scaleY, const BatchSettings& settings);

// The turn that an EXIF orientation value asks for to show the picture upright (none for 1 or
// a value out of range).
void TurnByExifOrientation(CxImage& image, std::int32_t orientation);

// True when the effects of these settings commute with shrinking the picture: no turn, no
// free rotation and no watermark (whose sizes are in pixels of the picture).
bool EffectsKeepScale(const BatchSettings& settings);

// True when the red, green and blue bytes of a 0x00BBGGRR colour are equal.
bool IsGreyColor(std::uint32_t colour);
// True when the effects of these settings may run on the picture after its resample: those
// of EffectsKeepScale, without the colour normalising (its histogram is the whole picture's).
bool EffectsFollowResample(const BatchSettings& settings);

// True when the red, green and blue bytes of a 0x00BBGGRR colour are 0.
bool IsBlackColor(std::uint32_t colour);
// An opaque colour of the kit from a 0x00BBGGRR colour.
RgbQuad RgbFromColorRef(std::uint32_t colour);
