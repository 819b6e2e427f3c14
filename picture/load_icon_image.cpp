/*
 * Picks the entry of an icon or cursor directory that best fits 512 x 512, decodes that entry with
 * the kit and resamples it to 512 x 512. BestIconEntry walks the 6-byte header and the 16-byte
 * entries after it, and DecodeIconPicture passes its choice to the kit through SetFrame.
 * GetIconBitmapSize reads the chosen entry's own image header, which is either a PNG or a stored
 * bitmap.
 */
#include "picture/load_icon_image.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imagekit/byte_reader.h"
#include "imagekit/file_bytes.h"
#include "picture/picture_resize.h"

namespace {

// Both the size the entry choice aims at and the size every decoded icon is scaled to.
constexpr std::int64_t kIconSide = 512;

}  // namespace

int BestIconEntry(std::span<const std::uint8_t> bytes) {
  imagekit::ByteReader reader(bytes);
  const std::uint16_t reserved = reader.U16Le(), type = reader.U16Le(), count = reader.U16Le();
  // Only types 1 and 2 are accepted, and type 1 alone has its depth field trusted below; a header
  // cut short fails through Ok().
  if (!reader.Ok() || reserved != 0 || (type != 1 && type != 2)) return -1;
  int best = -1;
  std::int64_t bestDistance = 0;
  unsigned bestBits = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t widthByte = reader.U8(), heightByte = reader.U8(), colours = reader.U8();
    reader.Skip(3);  // reserved, planes (a cursor's hot spot x)
    const std::uint16_t bitField = reader.U16Le();
    reader.Skip(8);  // size, offset
    // An entry cut short ends the walk, and the best of the whole entries before it is returned
    // (-1 when there are none).
    if (!reader.Ok()) break;
    // A size byte of 0 stands for 256 pixels. Cursors keep a hot spot where icons keep the
    // depth; there, and in icons that leave it 0, the colour count tells the depth.
    const std::int64_t width = widthByte == 0 ? 256 : widthByte;
    const std::int64_t height = heightByte == 0 ? 256 : heightByte;
    // For example, a colour count of 16 gives 4 bits, a count of 2 gives 1 bit, and a count of 0
    // gives 8 bits.
    const unsigned bits = type == 1 && bitField != 0 ? bitField
                          : colours == 0                ? 8u
                          : colours <= 2                ? 1u
                          : colours <= 16               ? 4u
                                                        : 8u;
    // The sum of both side differences: a 256 x 256 entry scores 256 + 256 = 512 and a 48 x 48
    // entry scores 928, so the 256 entry wins.
    const std::int64_t distance = std::llabs(width - kIconSide) + std::llabs(height - kIconSide);
    // On equal distance more bits win; the strict comparisons keep the earlier entry on a full
    // tie.
    if (best < 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      best = i;
      bestDistance = distance;
      bestBits = bits;
    }
  }
  return best;
}

std::optional<IconBitmapSize> GetIconBitmapSize(std::span<const std::uint8_t> bytes, int entry) {
  constexpr std::size_t kDirectoryHeader = 6, kEntrySize = 16, kOffsetInEntry = 12;
  constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  imagekit::ByteReader reader(bytes);
  reader.Skip(4);
  const std::uint16_t count = reader.U16Le();
  // The entry is checked against the directory's count before any seek.
  if (!reader.Ok() || entry < 0 || entry >= count) return std::nullopt;
  // The offset field lies 12 bytes into its entry; for entry 2 that is 6 + 32 + 12 = 50.
  reader.Seek(kDirectoryHeader + kEntrySize * static_cast<std::size_t>(entry) + kOffsetInEntry);
  const std::uint32_t offset = reader.U32Le();
  if (!reader.Ok() || !reader.Seek(offset)) return std::nullopt;
  const auto signature = reader.Take(sizeof kPngSignature);
  if (reader.Ok() && std::equal(signature.begin(), signature.end(), kPngSignature)) {
    reader.Skip(8);  // the header chunk's length and type
    const std::uint32_t width = reader.U32Be(), height = reader.U32Be();
    if (!reader.Ok()) return std::nullopt;
    return IconBitmapSize{width, height, 32};
  }
  // A fresh reader clears any failure left by a signature read that ran past the end.
  reader = imagekit::ByteReader(bytes);
  reader.Seek(offset);
  reader.Skip(4);  // the header's size
  const std::uint32_t width = reader.U32Le(), storedHeight = reader.U32Le();
  reader.Skip(2);  // planes
  const std::uint16_t bits = reader.U16Le();
  if (!reader.Ok()) return std::nullopt;
  // The stored height counts the colour rows and the mask rows, so a stored 64 gives 32.
  return IconBitmapSize{width, storedHeight / 2, bits};
}

bool DecodeIconPicture(std::span<const std::uint8_t> bytes, CxImage& image) {
  const int entry = BestIconEntry(bytes);
  if (entry < 0) return image.FailWith("ICO: not an icon file");
  image.Destroy();
  // Every outcome of the decode passes the reset to 0 below before it returns.
  image.SetFrame(entry);
  const bool decoded = image.Decode(bytes, imagekit::kFormatIco) && image.IsValid();
  image.SetFrame(0);
  if (!decoded) return image.FailWith(image.GetLastError());
  // Only an entry of another size is resampled; a 256 x 256 entry is scaled up to twice its size.
  if ((image.GetWidth() != kIconSide || image.GetHeight() != kIconSide) &&
      !picture::ResamplePicture(image, kIconSide, kIconSide, picture::kDefaultInterpolation)) {
    return image.FailWith(image.GetLastError());
  }
  return true;
}

bool LoadIconImage(const std::filesystem::path& path, CxImage& image) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!imagekit::ReadFileBytes(path, bytes, error)) return image.FailWith(error);
  if (!DecodeIconPicture(bytes, image)) return false;
  // The source path is set only once the decode has succeeded.
  image.SetSourcePath(path);
  return true;
}
