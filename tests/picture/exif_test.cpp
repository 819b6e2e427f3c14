/*
 * Tests the EXIF byte handling: finding and replacing the EXIF APP1 in a JPEG, patching resolution
 * and orientation for output, giving a block up to save space, taking the Exif item out of a HEIF
 * file, checking that a JPEG head reaches the scan, and carrying EXIF and file times from a source
 * file to an output file. Blocks come from the exif_test helpers, and Jpeg wraps segments between
 * a start marker and a short scan. InMemory serves byte vectors as a random-access file, so every
 * HEIF read is bounds-checked against the vector.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "picture/exif/exif_bytes.h"
#include "picture/exif/exif_patch.h"
#include "picture/exif/heif_exif.h"
#include "picture/exif/jpeg_exif.h"
#include "picture/exif/source_exif.h"
#include "picture/output_exif.h"
#include "tests/picture/exif_test_block.h"
#include "tests/support/scratch_folder.h"

namespace picture::exif {
namespace {

using exif_test::ByteVector;
using exif_test::ExifBlock;
using exif_test::Put16;
using exif_test::Put32;
using exif_test::Segment;

ByteVector Jpeg(std::initializer_list<ByteVector> segments) {
  ByteVector out{0xFF, 0xD8};
  for (const ByteVector& segment : segments) out.insert(out.end(), segment.begin(), segment.end());
  // The scan marker with length 2, two bytes of picture data, then the end marker.
  const ByteVector scan{0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9};
  out.insert(out.end(), scan.begin(), scan.end());
  return out;
}

TEST(ExtractJpegExif, FirstExifApp1BeforeTheScan) {
  const ByteVector block = ExifBlock(false, 6, 300, 3);
  // An APP1 without the Exif header; it is skipped on the way to the real block.
  const ByteVector xmp = {'h', 't', 't', 'p', ':', '/', '/'};
  ByteVector found;
  EXPECT_TRUE(ExtractJpegExif(Jpeg({Segment(0xE0, {'J', 'F', 'I', 'F', 0}), Segment(0xE1, xmp),
                                    Segment(0xE1, block)}),
                              found));
  // The block is found after a JFIF APP0 and a non-EXIF APP1, and it comes back without its marker
  // and length bytes.
  EXPECT_EQ(found, block);
  EXPECT_FALSE(ExtractJpegExif(Jpeg({Segment(0xE1, xmp)}), found));
  // A failed search leaves `found` empty rather than holding an old result.
  EXPECT_TRUE(found.empty());
  // A segment length running past the end, or a missing start marker, ends the search.
  ByteVector cut = Jpeg({Segment(0xE1, block)});
  // Alters the APP1's length byte; cut to 40 bytes, the segment runs past the end of the file.
  cut[5] = 0xFF;
  EXPECT_FALSE(ExtractJpegExif(ByteVector(cut.begin(), cut.begin() + 40), found));
  // The file does not start with the start marker. 483: only a lone 0xFF follows the start marker.
  EXPECT_FALSE(ExtractJpegExif(ByteVector{0xFF, 0xD9, 0, 0}, found));
  EXPECT_FALSE(ExtractJpegExif(ByteVector{0xFF, 0xD8, 0xFF}, found));
}

TEST(JpegWithExif, PlacedAfterApp0ReplacingAnExifApp1) {
  const ByteVector block = ExifBlock(false, 1, 72, 2);
  const ByteVector app0 = Segment(0xE0, {'J', 'F', 'I', 'F', 0});
  const ByteVector oldExif = Segment(0xE1, ExifBlock(true, 8, 96, 2));
  const ByteVector app2 = Segment(0xE2, {'I', 'C', 'C'});
  // The old EXIF APP1 is replaced in its place, with APP0 kept before it and APP2 after it.
  EXPECT_EQ(JpegWithExif(Jpeg({app0, oldExif, app2}), block), Jpeg({app0, Segment(0xE1, block), app2}));
  // Without an APP0, the new APP1 goes straight after the start marker.
  EXPECT_EQ(JpegWithExif(Jpeg({app2}), block), Jpeg({Segment(0xE1, block), app2}));
  // An APP1 that holds no EXIF (XMP) is kept.
  const ByteVector xmp = Segment(0xE1, {'h', 't', 't', 'p'});
  EXPECT_EQ(JpegWithExif(Jpeg({app0, xmp}), block), Jpeg({app0, Segment(0xE1, block), xmp}));
  // 65533 bytes fit a segment; 65534 do not.
  EXPECT_FALSE(JpegWithExif(Jpeg({}), ByteVector(65533, 1)).empty());
  EXPECT_TRUE(JpegWithExif(Jpeg({}), ByteVector(65534, 1)).empty());
  // Input that is not a JPEG also gives an empty result.
  EXPECT_TRUE(JpegWithExif(ByteVector{1, 2, 3, 4}, block).empty());
}

TEST(PatchExifForOutput, ResolutionAlwaysOrientationOnlyWhenTurned) {
  for (const bool big : {false, true}) {
    ByteVector turned = ExifBlock(big, 6, 300, 3);
    // When the picture was turned, orientation 6 becomes 1 and resolution 300 becomes 72, and the
    // fourth ExifBlock value changes from 3 to 2.
    PatchExifForOutput(turned, 72, true);
    EXPECT_EQ(turned, ExifBlock(big, 1, 72, 2)) << big;
    ByteVector kept = ExifBlock(big, 6, 300, 3);
    PatchExifForOutput(kept, 72, false);
    // When it was not turned, only the resolution values change and orientation 6 stays.
    EXPECT_EQ(kept, ExifBlock(big, 6, 72, 2)) << big;
    EXPECT_EQ(ExifOrientation(kept), 6);
  }
  // A rational that points past the block is left; a block that does not parse is unchanged.
  ByteVector outside = ExifBlock(false, 6, 300, 3);
  // Changes a byte of the second entry's value offset (6 + 8 + 2 bytes of headers and count, one
  // 12-byte entry, then 8 bytes of tag, type and count), so the rational it points to lies beyond
  // the block.
  outside[6 + 10 + 12 + 8] = 0xF0;
  const ByteVector before = outside;
  PatchExifForOutput(outside, 72, false);
  EXPECT_EQ(ByteVector(outside.begin(), outside.begin() + 60), ByteVector(before.begin(), before.begin() + 60));
  ByteVector broken = ExifBlock(false, 6, 300, 3);
  broken[6 + 8] = 0xFF;  // IFD0 holds 255 entries: more than the block
  const ByteVector unchanged = broken;
  PatchExifForOutput(broken, 72, true);
  EXPECT_EQ(broken, unchanged);
  // A block that does not parse reports orientation 0.
  EXPECT_EQ(ExifOrientation(broken), 0);
}

// A minimal HEIF file whose Exif item holds `item`.
ByteVector HeifWithExifItem(const ByteVector& item) {
  const auto box = [](const char* type, const ByteVector& payload) {
    ByteVector out;
    // A box's size includes its own 8-byte size and type header, written big-endian.
    Put32(out, static_cast<std::uint32_t>(payload.size() + 8), true);
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  };
  // infe version 2, then item id, protection index and type "Exif", followed by a NUL that ends an
  // empty item name.
  ByteVector infe{2, 0, 0, 0};
  Put16(infe, 7, true);  // item id
  Put16(infe, 0, true);  // protection index
  infe.insert(infe.end(), {'E', 'x', 'i', 'f', 0});
  ByteVector iinf{0, 0, 0, 0};
  // iinf is a full box with version 0, followed by an entry count of 1.
  Put16(iinf, 1, true);
  const ByteVector infeBox = box("infe", infe);
  iinf.insert(iinf.end(), infeBox.begin(), infeBox.end());
  const ByteVector ftyp = box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0});
  // iloc version 0: offset size 4, length size 4, base size 0; one item, one extent.
  const auto metaFor = [&](std::uint32_t itemOffset) {
    ByteVector iloc{0, 0, 0, 0, 0x44, 0x00};
    // Item count 1, item id 7, data reference index 0, extent count 1, then the extent's offset
    // and length.
    Put16(iloc, 1, true);
    Put16(iloc, 7, true);
    Put16(iloc, 0, true);
    Put16(iloc, 1, true);
    Put32(iloc, itemOffset, true);
    Put32(iloc, static_cast<std::uint32_t>(item.size()), true);
    ByteVector meta{0, 0, 0, 0};
    const ByteVector iinfBox = box("iinf", iinf);
    const ByteVector ilocBox = box("iloc", iloc);
    meta.insert(meta.end(), iinfBox.begin(), iinfBox.end());
    meta.insert(meta.end(), ilocBox.begin(), ilocBox.end());
    return box("meta", meta);
  };
  // The meta box has the same size whatever offset it holds, so metaFor(0) measures it; adding the
  // mdat header's 8 bytes gives the first byte of the item.
  const std::uint32_t offset = static_cast<std::uint32_t>(ftyp.size() + metaFor(0).size() + 8);
  ByteVector file = ftyp;
  const ByteVector meta = metaFor(offset);
  file.insert(file.end(), meta.begin(), meta.end());
  const ByteVector mdat = box("mdat", item);
  file.insert(file.end(), mdat.begin(), mdat.end());
  return file;
}

RandomAccessBytes InMemory(const ByteVector& bytes) {
  RandomAccessBytes file;
  file.size = bytes.size();
  file.read = [&bytes](std::uint64_t offset, std::size_t count, std::uint8_t* out) {
    // Checking `count > size - offset` after `offset > size` avoids the overflow that `offset +
    // count` could cause. The lambda holds `bytes` by reference, so the vector must outlive each
    // read.
    if (offset > bytes.size() || count > bytes.size() - offset) return false;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, out);
    return true;
  };
  return file;
}

// A block given up for the size limit: first for the orientation alone, then for pixels turned
// upright; pixels already upright lose the block and keep their shape.
TEST(GiveUpExifBlock, OrientationAloneThenTurnedPixels) {
  const struct {
    std::uint32_t orientation;
    bool upright;
    std::size_t standInBytes;  // 0: no block after the first step
    std::uint32_t turnedWidth;
  } cases[] = {{6, false, 32, 48}, {3, false, 32, 64}, {6, true, 0, 64}, {1, false, 0, 64}, {0, false, 0, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", upright " << c.upright);
    CxImage image;
    ASSERT_TRUE(image.Create(64, 48, 24));
    ByteVector block = ExifBlock(true, c.orientation, 300, 2);
    bool upright = c.upright;
    EXPECT_FALSE(picture::GiveUpExifBlock(image, block, upright));
    EXPECT_EQ(block.size(), c.standInBytes);
    EXPECT_EQ(image.GetWidth(), 64u);
    if (c.standInBytes == 0) continue;
    EXPECT_EQ(ExifOrientation(block), static_cast<int>(c.orientation));
    EXPECT_EQ(JpegWithExif(Jpeg({}), block).size(), Jpeg({}).size() + 36);
    // The second step turns the pixels, empties the block and reports the picture as upright.
    EXPECT_TRUE(picture::GiveUpExifBlock(image, block, upright));
    EXPECT_TRUE(block.empty());
    EXPECT_TRUE(upright);
    EXPECT_EQ(image.GetWidth(), c.turnedWidth);
  }
}

TEST(ExtractHeifExif, ItemWithItsOwnHeaderIsNotDoubled) {
  const ByteVector block = ExifBlock(false, 6, 300, 2);
  ByteVector item;
  // A big-endian 4-byte offset of 6, which the reader skips so the block is not given its header
  // twice.
  Put32(item, 6, true);  // "Exif" 0 0 before the TIFF header
  item.insert(item.end(), block.begin(), block.end());
  const ByteVector file = HeifWithExifItem(item);
  ByteVector found;
  std::uint32_t id = 0;
  ASSERT_TRUE(ExtractHeifExif(InMemory(file), found, &id));
  EXPECT_EQ(found, block);
  // The id reported is the one written into both infe and iloc.
  EXPECT_EQ(id, 7u);
  // Cut anywhere, the file gives nothing and reads nothing outside itself.
  for (std::size_t size = 0; size < file.size(); size += 7) {
    const ByteVector cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(ExtractHeifExif(InMemory(cut), found)) << size;
  }
  ByteVector badHeader = item;
  // Corrupts a byte just past the 4-byte offset and the 6 bytes that it skips.
  badHeader[10] = 'X';
  EXPECT_FALSE(ExtractHeifExif(InMemory(HeifWithExifItem(badHeader)), found));
}

TEST(JpegHeadReachesPictureData, OnlyWhenTheSegmentsEndAtTheScan) {
  const ByteVector whole = Jpeg({Segment(0xE0, {'J', 'F', 'I', 'F', 0}), Segment(0xE2, ByteVector(300, 7))});
  EXPECT_TRUE(JpegHeadReachesPictureData(whole));
  // Cut just after the scan's marker, the head still reaches the picture data.
  EXPECT_TRUE(JpegHeadReachesPictureData(ByteVector(whole.begin(), whole.end() - 6)));  // the scan's marker
  // 200 bytes end inside the 300-byte APP2.
  EXPECT_FALSE(JpegHeadReachesPictureData(ByteVector(whole.begin(), whole.begin() + 200)));  // cut in a segment
  ByteVector damaged = whole;
  damaged[4] = 0;  // APP0 length below 2
  damaged[5] = 1;
  EXPECT_FALSE(JpegHeadReachesPictureData(damaged));
  // A file that does not start as a JPEG fails even though it contains a scan marker.
  EXPECT_FALSE(JpegHeadReachesPictureData(ByteVector{0x89, 'P', 'N', 'G', 0xFF, 0xDA}));
}

TEST(SourceExif, FoundBehindLongLeadingSegmentsAndNotInThePictureData) {
  testsupport::ScratchFolder folder;
  const ByteVector block = ExifBlock(false, 3, 96, 2);
  // Five 65000-byte APP2 segments put the EXIF APP1 more than 325000 bytes into the file.
  const ByteVector profile = Segment(0xE2, ByteVector(65000, 'p'));
  const auto write = [&](const char* name, const ByteVector& bytes) {
    std::ofstream(folder.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder.path() / name;
  };
  ByteVector read;
  EXPECT_TRUE(ReadSourceExif(write("late.jpg", Jpeg({profile, profile, profile, profile, profile,
                                                     Segment(0xE1, block)})),
                             read));
  EXPECT_EQ(read, block);
  // An EXIF-looking APP1 after the scan is picture data, wherever it lies.
  ByteVector afterScan = Jpeg({Segment(0xE0, {'J', 'F', 'I', 'F', 0})});
  // 400000 bytes are inserted before the end marker, inside the scan data, and the APP1 follows
  // them.
  afterScan.insert(afterScan.end() - 2, 400000, 0x11);
  const ByteVector app1 = Segment(0xE1, block);
  afterScan.insert(afterScan.end() - 2, app1.begin(), app1.end());
  EXPECT_FALSE(ReadSourceExif(write("scan.jpg", afterScan), read));
  EXPECT_TRUE(read.empty());
}

TEST(SourceExif, JpegFileCarriedIntoAnOutputWithItsTimes) {
  testsupport::ScratchFolder folder;
  const auto source = folder.path() / "source.jpg";
  const auto output = folder.path() / "output.jpg";
  const ByteVector block = ExifBlock(true, 6, 300, 3);
  const auto write = [](const std::filesystem::path& path, const ByteVector& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  };
  write(source, Jpeg({Segment(0xE1, block)}));
  write(output, Jpeg({Segment(0xE0, {'J', 'F', 'I', 'F', 0})}));
  ByteVector read;
  ASSERT_TRUE(ReadSourceExif(source, read));
  EXPECT_EQ(read, block);
  // The injected block is patched as for a turned output: orientation 1, resolution 72.
  ASSERT_TRUE(InjectExif(output, read, 72, true));
  ByteVector carried;
  std::ifstream in(output, std::ios::binary);
  const ByteVector bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(ExtractJpegExif(bytes, carried));
  EXPECT_EQ(carried, ExifBlock(true, 1, 72, 2));
  // An empty block is not injected.
  EXPECT_FALSE(InjectExif(output, {}, 72, true));

  // Access time 10^9 s and modification time 1.1 × 10^9 s plus 500 ns, set on the source before
  // copying.
  const timespec times[2] = {{1'000'000'000, 0}, {1'100'000'000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  ASSERT_TRUE(CopyFileTimes(source, output));
  struct stat copied {};
  ASSERT_EQ(::stat(output.c_str(), &copied), 0);
  EXPECT_EQ(copied.st_atim.tv_sec, 1'000'000'000);
  EXPECT_EQ(copied.st_mtim.tv_sec, 1'100'000'000);
  EXPECT_EQ(copied.st_mtim.tv_nsec, 500);
  // A missing source makes the copy fail.
  EXPECT_FALSE(CopyFileTimes(folder.path() / "missing.jpg", output));
}

}  // namespace
}  // namespace picture::exif
