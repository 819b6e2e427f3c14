// Draws a bitmap turned by its EXIF orientation into a rectangle, and a caption centred on a
// rectangle's bottom line.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/string.h>

#include "picture/exif/oriented_placement.h"

// flags: the orientation in bits 0-3, picture::exif::kFillRectangle to stretch to the whole
// rectangle. Returns where the bitmap went; empty for a bitmap that is not valid.
picture::exif::PixelRect DrawOrientedBitmap(wxDC& dc, const wxBitmap& bitmap, picture::exif::PixelRect target,
                                            unsigned flags);

picture::exif::PixelRect DrawCenteredText(wxDC& dc, const wxString& text, picture::exif::PixelRect target,
                                          bool aboveBottom);
