/*
 * Walks JPEG marker segments from the start of image to the start of scan or the end of image.
 * JpegSegmentAt decodes one segment in memory, and FindJpegSegment repeats it to find the first
 * marker in a set. The stream readers first call ReadHeadUntil, which keeps only FF D8 plus the
 * wanted segment or the bytes where the walk stopped, seeking past the other segments. They then
 * run the same in-memory walk over that short head, and ReadJpegSegmentInto also tells a reached
 * picture-data marker apart from a broken file.
 */
#include "picture/exif/jpeg_segments.h"

#include <algorithm>

namespace picture::exif {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;

// Appends count bytes to out. On a short read out is shrunk back, so it only ever grows by whole
// reads.
bool ReadInto(std::istream& file, std::vector<std::uint8_t>& out, std::size_t count) {
  const std::size_t at = out.size();
  out.resize(at + count);
  file.read(reinterpret_cast<char*>(out.data() + at), static_cast<std::streamsize>(count));
  if (file.gcount() == static_cast<std::streamsize>(count)) return true;
  out.resize(at);
  return false;
}

// The start of image and the first segment of the set, the segments before it skipped by
// their lengths (seeking, so that large ones cost no reading), or the bytes up to where the
// walk stops; empty when the file does not begin with FF D8.
std::vector<std::uint8_t> ReadHeadUntil(std::istream& file, MarkerSet set) {
  std::vector<std::uint8_t> head;
  // Clears any eof or fail state left by earlier reads so the seek back to 0 can work.
  file.clear();
  file.seekg(0);
  if (!ReadInto(file, head, 2) || !IsJpegStart(head)) return {};
  while (true) {
    const std::size_t segmentStart = head.size();
    // segmentStart marks where this segment's bytes begin, so that a skipped segment can be cut
    // off again.
    if (!ReadInto(file, head, 2) || head[segmentStart] != kMarker) break;
    // Reads and keeps FF fill bytes one at a time until a non-FF marker byte arrives; the
    // in-memory walk skips them the same way.
    while (head.back() == kMarker && ReadInto(file, head, 1)) {
    }
    const std::uint8_t marker = head.back();
    // A trailing FF means the file ended inside fill bytes. A start-of-scan or end-of-image marker
    // stays in the head so that callers can see why the walk stopped.
    if (marker == kMarker || EndsTheHead(marker) || !ReadInto(file, head, 2)) break;
    const std::uint32_t length = *ReadBigEndian16(head, head.size() - 2);
    if (length < 2) break;
    // A short read of the wanted payload leaves only the length bytes in the head. The in-memory
    // walk then finds a length that leaves the data and stops.
    if (MarkerInSet(marker, set)) {
      ReadInto(file, head, length - 2);
      break;
    }
    // Skipped segments are cut out of the head. For example, FF D8, APP0 and APP1 with APP1 wanted
    // leave FF D8 followed by the whole APP1 segment.
    head.resize(segmentStart);
    if (!file.seekg(length - 2, std::ios::cur)) break;
  }
  return head;
}

}  // namespace

// D9 is end of image and DA is start of scan.
bool EndsTheHead(std::uint8_t marker) { return marker == 0xD9 || marker == 0xDA; }

bool MarkerInSet(std::uint8_t marker, MarkerSet set) {
  return std::find(set.begin(), set.end(), marker) != set.end();
}

bool IsJpegStart(Bytes data) { return data.size() >= 2 && data[0] == kMarker && data[1] == kStartOfImage; }

std::optional<JpegSegment> JpegSegmentAt(Bytes jpeg, std::size_t& offset) {
  while (offset + 1 < jpeg.size() && jpeg[offset] == kMarker && jpeg[offset + 1] == kMarker) ++offset;
  if (!Fits(jpeg.size(), offset, 4) || jpeg[offset] != kMarker) return std::nullopt;
  const std::uint8_t marker = jpeg[offset + 1];
  if (EndsTheHead(marker)) return std::nullopt;
  const std::uint32_t length = *ReadBigEndian16(jpeg, offset + 2);
  // The length counts its own 2 bytes but not FF and the marker: a length of 16 means an 18-byte
  // segment with a 14-byte payload.
  if (length < 2 || !Fits(jpeg.size(), offset + 2, length)) return std::nullopt;
  return JpegSegment{marker, offset, std::size_t{length} + 2, jpeg.subspan(offset + 4, length - 2)};
}

std::optional<JpegSegment> FindJpegSegment(Bytes jpeg, MarkerSet set) {
  if (!IsJpegStart(jpeg)) return std::nullopt;
  std::size_t offset = 2;
  while (const auto segment = JpegSegmentAt(jpeg, offset)) {
    if (MarkerInSet(segment->marker, set)) return segment;
    offset = segment->start + segment->length;
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadJpegSegment(std::istream& file, std::uint8_t marker) {
  const std::uint8_t set[] = {marker};
  const std::vector<std::uint8_t> head = ReadHeadUntil(file, set);
  const auto segment = FindJpegSegment(head, set);
  if (!segment) return std::nullopt;
  return std::vector<std::uint8_t>(segment->payload.begin(), segment->payload.end());
}

int ReadJpegSegmentInto(std::istream& file, std::uint8_t marker, std::span<std::uint8_t> buffer) {
  const std::uint8_t set[] = {marker};
  const std::vector<std::uint8_t> head = ReadHeadUntil(file, set);
  // The head is empty when the file does not begin with FF D8 or those two bytes could not be
  // read.
  if (head.empty()) return -1;
  std::size_t offset = 2;
  while (const auto segment = JpegSegmentAt(head, offset)) {
    if (segment->marker == marker) {
      // The payload is cut to the buffer size without notice, and the return is the number of
      // bytes copied, not the payload size.
      const std::size_t copied = std::min(segment->payload.size(), buffer.size());
      std::copy_n(segment->payload.begin(), copied, buffer.begin());
      return static_cast<int>(copied);
    }
    offset = segment->start + segment->length;
  }
  // The walk stopped: at the picture data or the end of image, or where the file broke off.
  const bool atHeadEnd = offset + 1 < head.size() && head[offset] == kMarker && EndsTheHead(head[offset + 1]);
  return atHeadEnd ? 0 : -2;
}

std::optional<std::vector<std::uint8_t>> ReadJpegSegmentBySet(std::istream& file, MarkerSet set) {
  const std::vector<std::uint8_t> head = ReadHeadUntil(file, set);
  const auto segment = FindJpegSegment(head, set);
  if (!segment) return std::nullopt;
  // Returns the whole segment, so callers must skip the 4 bytes of FF, marker and length
  // themselves.
  const auto start = head.begin() + static_cast<std::ptrdiff_t>(segment->start);
  return std::vector<std::uint8_t>(start, start + static_cast<std::ptrdiff_t>(segment->length));
}

}  // namespace picture::exif
