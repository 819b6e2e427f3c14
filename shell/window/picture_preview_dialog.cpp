/*
 * Copies a picture into a wx image, shrinks it to at most 90% of the work area of the parent's
 * display, and shows it alone in a modal dialog that a click on it, Enter or Escape ends.
 */
#include "shell/window/picture_preview_dialog.h"

#include <algorithm>
#include <vector>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

namespace {

// Fills the image's packed 3-byte RGB buffer row by row through GetRgbRow; the image is made
// uncleared because every row is overwritten.
wxImage ToWxImage(const CxImage& picture) {
  const std::uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  wxImage image(static_cast<int>(width), static_cast<int>(height), false);
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    picture.GetRgbRow(y, rgb.data());
    std::copy(rgb.begin(), rgb.end(), image.GetData() + std::size_t{y} * width * 3);
  }
  return image;
}

}  // namespace

void ShowPicturePreview(wxWindow* parent, const CxImage& picture, const std::wstring& title) {
  if (!picture.IsValid() || picture.GetWidth() == 0 || picture.GetHeight() == 0) return;
  wxImage image = ToWxImage(picture);
  const int display = wxDisplay::GetFromWindow(parent);
  // A parent that is on no display falls back to the first display.
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  // Never enlarges, e.g. a 4000x3000 picture in a 1920x1080 area gives min(1, 0.432, 0.324) =
  // 0.324, so 1296x972; max(1, ...) keeps at least one pixel.
  const double scale = std::min({1.0, area.width * 0.9 / image.GetWidth(), area.height * 0.9 / image.GetHeight()});
  if (scale < 1.0) {
    image.Rescale(std::max(1, static_cast<int>(image.GetWidth() * scale)),
                  std::max(1, static_cast<int>(image.GetHeight() * scale)), wxIMAGE_QUALITY_HIGH);
  }
  wxDialog dialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  auto* bitmap = new wxStaticBitmap(&dialog, wxID_ANY, wxBitmap(image));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(bitmap);
  dialog.SetSizerAndFit(sizer);
  // The handlers hold the stack dialog by reference, and it lives until ShowModal returns.
  bitmap->Bind(wxEVT_LEFT_DOWN, [&dialog](wxMouseEvent&) { dialog.EndModal(wxID_OK); });
  dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE || event.GetKeyCode() == WXK_RETURN) dialog.EndModal(wxID_OK);
    else event.Skip();
  });
  dialog.CentreOnScreen();
  dialog.ShowModal();
}
