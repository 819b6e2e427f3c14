/*
 * Copies a CxImage row by row into a wxImage: RGB bytes always, plus an alpha plane when the
 * picture has transparency. The picture can then be rescaled with smoothing.
 */
#include "shell/picture_pages/wx_picture.h"

wxImage ToWxImage(const CxImage& picture) {
  if (!picture.IsValid() || picture.GetWidth() == 0 || picture.GetHeight() == 0) return {};
  const int width = static_cast<int>(picture.GetWidth());
  const int height = static_cast<int>(picture.GetHeight());
  wxImage image(width, height, false);
  const bool transparent = picture.HasTransparency();
  if (transparent) image.InitAlpha();
  for (std::uint32_t y = 0; y < picture.GetHeight(); ++y) {
    // Rows are packed, so row y starts at y × width × 3; width 4 puts row 3 at byte 36. The size_t
    // keeps the product from overflowing int on large pictures.
    picture.GetRgbRow(y, image.GetData() + std::size_t{y} * picture.GetWidth() * 3);
    if (transparent) picture.GetOpacityRow(y, image.GetAlpha() + std::size_t{y} * picture.GetWidth());
  }
  return image;
}

wxImage ScaledWxImage(const CxImage& picture, int width, int height) {
  if (width < 1 || height < 1) return {};
  wxImage image = ToWxImage(picture);
  if (!image.IsOk()) return image;
  // Equal sizes skip the rescale and return the unscaled copy.
  if (image.GetWidth() == width && image.GetHeight() == height) return image;
  return image.Scale(width, height, wxIMAGE_QUALITY_HIGH);
}
