/*
 * Turns an imaging-kit picture into a toolkit bitmap by way of a toolkit image.
 */
#include "shell/window/kit_bitmap.h"

#include <wx/image.h>

#include "shell/picture_pages/wx_picture.h"

wxBitmap BitmapFromKitImage(const CxImage& picture) {
  const wxImage image = ToWxImage(picture);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}
