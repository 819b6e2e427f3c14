/*
 * Turns a bitmap by its EXIF orientation and scales it into the rectangle the placement code
 * picks, and draws a caption clipped to its placed rectangle; both return where they drew.
 */
#include "shell/window/oriented_bitmap_drawing.h"

#include <wx/image.h>

using picture::exif::PixelRect;

PixelRect DrawOrientedBitmap(wxDC& dc, const wxBitmap& bitmap, PixelRect target, unsigned flags) {
  if (!bitmap.IsOk()) return {};
  const PixelRect placed = picture::exif::PlaceOrientedBitmap(bitmap.GetWidth(), bitmap.GetHeight(), target, flags);
  // A placement with no area is returned as it is, and nothing is converted or drawn.
  if (placed.Width() <= 0 || placed.Height() <= 0) return placed;
  wxImage image = bitmap.ConvertToImage();
  const picture::exif::OrientationSteps steps =
      picture::exif::StepsForOrientation(flags & picture::exif::kOrientationMask);
  // The turns come before the mirror; for odd quarter turns the two orders give different images.
  for (int turn = 0; turn < steps.quarterTurns; ++turn) image = image.Rotate90(true);
  if (steps.mirror) image = image.Mirror(true);
  // A quarter turn swaps width and height, so the size is compared only now; an exact fit skips
  // the resample.
  if (image.GetWidth() != placed.Width() || image.GetHeight() != placed.Height()) {
    image.Rescale(placed.Width(), placed.Height(), wxIMAGE_QUALITY_HIGH);
  }
  dc.DrawBitmap(wxBitmap(image), placed.left, placed.top, true);
  return placed;
}

PixelRect DrawCenteredText(wxDC& dc, const wxString& text, PixelRect target, bool aboveBottom) {
  wxCoord width = 0;
  wxCoord height = 0;
  dc.GetTextExtent(text, &width, &height);
  const PixelRect placed = picture::exif::PlaceCenteredText(width, height, target, aboveBottom);
  // The clipper confines drawing to the placed rectangle until it leaves scope, so text wider than
  // the target is cut off.
  wxDCClipper clip(dc, wxRect(placed.left, placed.top, placed.Width(), placed.Height()));
  dc.DrawText(text, placed.left, placed.top);
  return placed;
}
