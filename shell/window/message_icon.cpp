/*
 * Paints the envelope icon into a fully transparent square bitmap through a memory DC and returns
 * that bitmap.
 */
#include "shell/window/message_icon.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/image.h>

wxBitmap DrawMessageIcon(int side) {
  // Sides below 8 are raised to 8 so that the envelope keeps a visible size.
  side = std::max(side, 8);
  wxImage canvas(side, side);
  canvas.InitAlpha();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) canvas.SetAlpha(x, y, 0);
  }
  wxBitmap bitmap(canvas);
  wxMemoryDC dc(bitmap);
  // A landscape envelope in the middle of the square, its flap drawn as a V.
  const int width = side - 2;
  const int height = side * 2 / 3;
  const int left = 1;
  const int top = (side - height) / 2;
  const int line = std::max(1, side / 24);
  dc.SetPen(wxPen(wxColour(70, 100, 150), line));
  dc.SetBrush(wxBrush(wxColour(245, 245, 250)));
  dc.DrawRectangle(left, top, width, height);
  const wxPoint flap[] = {{left, top}, {left + width / 2, top + height * 3 / 5}, {left + width - 1, top}};
  dc.DrawLines(3, flap);
  // Deselects the bitmap so that the DC's drawing is complete before the bitmap is returned.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}
