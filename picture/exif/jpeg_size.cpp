/*
 * Reads a JPEG's frame header and its comment without decoding the picture. The memory forms
 * search the whole buffer with FindJpegSegment, and the stream forms read only the needed segment
 * from the head of the file. Both frame paths end in FrameOf, and the size and text functions are
 * derived from that one frame.
 */
#include "picture/exif/jpeg_size.h"

#include "picture/exif/append_format.h"
#include "picture/exif/jpeg_segments.h"
#include "platform/text.h"

namespace picture::exif {
namespace {

constexpr std::size_t kFrameHeaderBytes = 6;

std::optional<JpegFrame> FrameOf(Bytes payload) {
  if (payload.size() < kFrameHeaderBytes) return std::nullopt;
  // A start-of-frame payload holds precision in byte 0, a 16-bit height at byte 1, a 16-bit width
  // at byte 3 and the component count in byte 5, in the same order as the JpegFrame fields.
  return JpegFrame{payload[0], *ReadBigEndian16(payload, 1), *ReadBigEndian16(payload, 3), payload[5]};
}

JpegImageSize SizeOf(const std::optional<JpegFrame>& frame) {
  return frame ? JpegImageSize{frame->width, frame->height} : JpegImageSize{};
}

std::string FormatFrame(const std::optional<JpegFrame>& frame) {
  std::string text;
  if (frame) {
    AppendFormat(text, "%u x %u pixels, %u x %u bits color", frame->width, frame->height, frame->components,
                 frame->precision);
  }
  return text;
}

}  // namespace

std::optional<JpegFrame> ReadJpegFrameFromMemory(Bytes jpeg) {
  const auto segment = FindJpegSegment(jpeg, kStartOfFrameMarkers);
  return segment ? FrameOf(segment->payload) : std::nullopt;
}

std::optional<JpegFrame> ReadJpegFrame(std::istream& file) {
  const auto segment = ReadJpegSegmentBySet(file, kStartOfFrameMarkers);
  // Drops FF, the marker and the 2 length bytes; any segment found holds at least these 4 bytes.
  return segment ? FrameOf(Bytes(*segment).subspan(4)) : std::nullopt;
}

JpegImageSize GetJpegImageSizeFromMemory(Bytes jpeg) { return SizeOf(ReadJpegFrameFromMemory(jpeg)); }
JpegImageSize GetJpegImageSize(std::istream& file) { return SizeOf(ReadJpegFrame(file)); }

std::string FormatJpegSizeFromMemory(Bytes jpeg) { return FormatFrame(ReadJpegFrameFromMemory(jpeg)); }
std::string FormatJpegSize(std::istream& file) { return FormatFrame(ReadJpegFrame(file)); }

std::wstring ReadJpegComment(std::istream& file) {
  const auto comment = ReadJpegSegment(file, kCommentMarkers[0]);
  if (!comment) return {};
  // Converts the payload bytes as UTF-8, with no terminator removed.
  return platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(comment->data()), comment->size()));
}

}  // namespace picture::exif
