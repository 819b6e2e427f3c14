/*
 * Works out a picture's format code from its file name alone. The extension after the last dot is
 * lowercased in ASCII. "avif" and "wbmp" are matched whole. Any other extension is cut to its
 * first three letters and looked up in a table of format keys and then in a list of camera RAW
 * keys. IsWritableImageType separately lists the formats the program can write.
 */
#include "picture/image_type.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/text.h"

namespace {

using namespace imagekit;
using namespace picture;

struct FormatKey {
  std::wstring_view key;
  ImageFormat code;
};

// Compared in this order with the first three letters of the extension.
constexpr std::array kFormatKeys{
    FormatKey{L"hei", kFormatHeif}, FormatKey{L"web", kFormatWebp}, FormatKey{L"psd", kFormatPsd},
    FormatKey{L"bmp", kFormatBmp},  FormatKey{L"jpg", kFormatJpeg}, FormatKey{L"jpe", kFormatJpeg},
    FormatKey{L"gif", kFormatGif},  FormatKey{L"png", kFormatPng},  FormatKey{L"mng", kFormatMng},
    FormatKey{L"jng", kFormatMng},  FormatKey{L"ico", kFormatIco},  FormatKey{L"cur", kFormatIco},  FormatKey{L"tif", kFormatTiff},
    FormatKey{L"tga", kFormatTga},  FormatKey{L"pcx", kFormatPcx},  FormatKey{L"wmf", kFormatWmf},
    FormatKey{L"emf", kFormatWmf},  FormatKey{L"jp2", kFormatJp2},  FormatKey{L"j2k", kFormatJp2},
    FormatKey{L"jpc", kFormatJpc},  FormatKey{L"j2c", kFormatJpc},  FormatKey{L"pgx", kFormatPgx},
    FormatKey{L"ras", kFormatRas},  FormatKey{L"pnm", kFormatPnm},  FormatKey{L"pgm", kFormatPnm},
    FormatKey{L"ppm", kFormatPnm},
};

// Camera RAW extensions; a key counts when it equals one of them.
constexpr std::array<std::wstring_view, 26> kRawKeys{
    L"nef", L"crw", L"cr2", L"mrw", L"raf", L"erf", L"3fr", L"dcr", L"raw", L"dng", L"pef", L"x3f", L"arw",
    L"sr2", L"mef", L"orf", L"ari", L"dpx", L"srf", L"bay", L"kdc", L"nrw", L"ptx", L"rwl", L"rw2", L"srw"};

std::wstring AsciiLower(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    // Only A to Z are changed, so non-ASCII letters keep their case and will match no key.
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

}  // namespace

ImageFormat GetImageTypeFromPath(std::wstring_view path) {
  const std::size_t dot = path.rfind(L'.');
  // A name without a dot is unknown. A dot inside a directory name, as in "a.b/file", gives
  // "b/file", whose key "b/f" matches nothing.
  if (dot == std::wstring_view::npos) return kFormatUnknown;
  const std::wstring extension = AsciiLower(path.substr(dot + 1));
  // These two extensions are compared in full before the three-letter cut. For example, "wbmp" cut
  // to "wbm" would match no key.
  if (extension == L"avif") return kFormatAvif;
  if (extension == L"wbmp") return kFormatWbmp;
  // Extensions longer than three letters are cut: "photo.JPEG" gives "jpe" and "scan.tiff" gives
  // "tif", so both are recognised.
  const std::wstring_view key = std::wstring_view(extension).substr(0, 3);
  for (const FormatKey& entry : kFormatKeys) {
    if (entry.key == key) return entry.code;
  }
  // RAW keys are compared after the same cut, so "shot.NEF" gives "nef" and counts as RAW.
  if (std::find(kRawKeys.begin(), kRawKeys.end(), key) != kRawKeys.end()) return kFormatRaw;
  return kFormatUnknown;
}

ImageFormat ImageTypeOfFile(const std::filesystem::path& path) {
  // The path's native narrow string is treated as UTF-8 and widened before it is matched.
  return GetImageTypeFromPath(platform::Utf8ToWide(path.native()));
}

bool IsWritableImageType(ImageFormat code) {
  switch (code) {
    case kFormatBmp:
    case kFormatGif:
    case kFormatJpeg:
    case kFormatPng:
    case kFormatTiff:
    case kFormatTga:
    case kFormatPcx:
    case kFormatWebp:
      return true;
    default:
      return false;
  }
}
