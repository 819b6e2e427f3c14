#include "shell/window/kit_bitmap.h"

#include <cstring>
#include <vector>

#include <wx/image.h>

wxBitmap BitmapFromKitImage(const CxImage& picture) {
  if (!picture.IsValid()) return wxBitmap();
  const int width = static_cast<int>(picture.GetWidth());
  const int height = static_cast<int>(picture.GetHeight());
  wxImage image(width, height, false);
  const bool transparent = picture.HasTransparency();
  if (transparent) image.InitAlpha();
  std::vector<std::uint8_t> opacity(picture.GetWidth());
  for (int y = 0; y < height; ++y) {
    picture.GetRgbRow(static_cast<std::uint32_t>(y), image.GetData() + static_cast<std::size_t>(y) * width * 3);
    if (transparent) {
      picture.GetOpacityRow(static_cast<std::uint32_t>(y), opacity.data());
      std::memcpy(image.GetAlpha() + static_cast<std::size_t>(y) * width, opacity.data(), opacity.size());
    }
  }
  return wxBitmap(image);
}
