// A 24-bit BMP file of one colour, for pages that show a local picture.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The file's bytes: width x height pixels of the colour given as its blue, green and red bytes.
inline std::string SolidBitmap(int width, int height, std::string_view bgr) {
  const int rowBytes = (width * 3 + 3) & ~3;
  const int size = 54 + rowBytes * height;
  std::string bmp(size, '\0');
  auto put = [&](int at, int value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bmp.replace(54 + y * rowBytes + x * 3, 3, bgr.substr(0, 3));
  }
  return bmp;
}

}  // namespace testsupport
