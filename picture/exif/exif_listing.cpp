/*
 * Turns EXIF directories into rows for a two-column list, or into a plain text when the row vector
 * is null. ListDirectory walks one IFD, names each entry through the tag table and formats its
 * value with ExifValueText. Tags whose value is an offset are not listed; their values go into an
 * ExifOffsets array instead. ListExifBlock chains the passes: IFD0 yields the EXIF directory and
 * next-directory offsets, which it lists in turn, and the thumbnail directory's offsets locate the
 * JPEG whose size it appends. Text is built as UTF-8 and widened once at the end.
 */
#include "picture/exif/exif_listing.h"

#include <algorithm>
#include <atomic>

#include "picture/exif/append_format.h"
#include "picture/exif/exif_tag_table.h"
#include "picture/exif/exif_value_text.h"
#include "picture/exif/jpeg_segments.h"
#include "picture/exif/jpeg_size.h"
#include "picture/exif/tiff_directory.h"
#include "platform/text.h"

namespace picture::exif {
namespace {

constexpr char kWrongData[] = "***wrong data***\n";
constexpr char kThumbnailHeading[] = "=== Thombnail ===";
constexpr char kThumbnailSize[] = "Thombnail size";
constexpr int kExifImage = 4;
constexpr int kThumbnailImage = 5;
constexpr int kMakerNoteImage = 6;
constexpr int kIfd0Image = 3;

// Atomic because it is process-wide; it is loaded once for each entry the table lacks.
std::atomic<bool> listUnknownTags{false};

void AddRow(std::vector<ExifRow>* rows, std::string& text, std::string_view name, int image,
            std::string_view value) {
  if (rows) {
    rows->push_back({platform::Utf8ToWide(name), image, platform::Utf8ToWide(value)});
    return;
  }
  // In text mode the name is padded or cut to exactly 24 columns, then the value follows.
  AppendFormat(text, "  %-24.24s", std::string(name).c_str());
  text.append(value);
  text += '\n';
}

// A maker note inside a maker note is not followed, so a directory cannot list itself.
std::string ListDirectory(const ExifTiff& exif, std::vector<ExifRow>* rows, ExifOffsets* offsets,
                          std::uint64_t directory, int image, bool inMakerNote) {
  // Cleared first so every slot the directory lacks reads 0, which the callers treat as absent.
  if (offsets) offsets->fill(0);
  std::string text;
  // A directory of 0 means the first one, as named by the TIFF header.
  const IfdEntries ifd = ReadIfdEntries(exif.tiff, directory == 0 ? exif.firstDirectory : directory, exif.bigEndian);
  const MakerNoteLister listMakerNote = [&](std::uint64_t note) {
    return inMakerNote ? std::string() : ListDirectory(exif, rows, nullptr, note, kMakerNoteImage, true);
  };
  for (const IfdEntry& entry : ifd.entries) {
    // An entry whose value lies outside the data stops the walk and appends the wrong-data marker;
    // rows added before it stay.
    if (!entry.valueInside) return text + kWrongData;
    if (entry.tag == 0) continue;
    const ExifTag* tag = FindExifTag(entry.tag);
    std::string unknownName;
    ExifTag unknown;
    if (!tag) {
      if (!listUnknownTags.load()) continue;
      AppendFormat(unknownName, " **unknow %04x ", static_cast<unsigned>(entry.tag));
      unknown.id = static_cast<std::uint16_t>(entry.tag);
      unknown.name = unknownName;
      tag = &unknown;
    }
    // Offset tags never give a row; their value is stored in the tag's slot only when the caller
    // asked for offsets.
    if (tag->offsetSlot) {
      if (offsets) (*offsets)[*tag->offsetSlot] = IfdShortOrLong(exif.tiff, entry, exif.bigEndian);
      continue;
    }
    const std::string value = ExifValueText(exif.tiff, exif.bigEndian, entry, *tag, listMakerNote);
    // Trailing whitespace is trimmed, so a value that is entirely blank gives no row at all.
    const std::size_t end = value.find_last_not_of(" \t\r\n");
    if (end != std::string::npos) AddRow(rows, text, tag->name, image, std::string_view(value).substr(0, end + 1));
  }
  // A directory that was not read whole is marked, and its next-directory slot is left at 0.
  if (!ifd.whole) return text + kWrongData;
  if (offsets) (*offsets)[kNextDirectorySlot] = ifd.nextDirectory;
  // A blank line separates one directory from the next in text mode.
  if (!rows) text += '\n';
  return text;
}

// The size text of the thumbnail the offsets point to, or empty.
std::string ThumbnailSizeText(Bytes tiff, const ExifOffsets& offsets) {
  const std::uint32_t start = offsets[kThumbnailOffsetSlot];
  const std::uint32_t length = offsets[kThumbnailLengthSlot];
  if (!Fits(tiff.size(), start, length)) return {};
  return FormatJpegSizeFromMemory(tiff.subspan(start, length));
}

}  // namespace

void SetListUnknownExifTags(bool list) { listUnknownTags = list; }

std::wstring ListIfd(const ExifTiff& exif, std::vector<ExifRow>* rows, ExifOffsets* offsets,
                     std::uint32_t directory, int image) {
  return platform::Utf8ToWide(ListDirectory(exif, rows, offsets, directory, image, false));
}

std::wstring ListExifBlock(Bytes app1, std::vector<ExifRow>* rows) {
  const auto exif = CheckExifHeader(app1);
  if (!exif) return {};
  ExifOffsets offsets{};
  std::string text = ListDirectory(*exif, rows, &offsets, 0, kIfd0Image, false);
  // A separate array keeps the EXIF directory from clearing IFD0's next-directory slot, which is
  // still needed below.
  if (offsets[kExifDirectorySlot] != 0) {
    ExifOffsets exifOffsets{};
    text += ListDirectory(*exif, rows, &exifOffsets, offsets[kExifDirectorySlot], kExifImage, false);
  }
  if (offsets[kNextDirectorySlot] != 0) {
    if (rows) {
      rows->push_back({L" ", 0, platform::Utf8ToWide(kThumbnailHeading)});
    } else {
      text += kThumbnailHeading;
      text += '\n';
    }
    // Reuses offsets, so the thumbnail directory's offset and length slots are what
    // ThumbnailSizeText reads next.
    text += ListDirectory(*exif, rows, &offsets, offsets[kNextDirectorySlot], kThumbnailImage, false);
    const std::string size = ThumbnailSizeText(exif->tiff, offsets);
    if (!size.empty()) {
      if (rows) {
        rows->push_back({platform::Utf8ToWide(kThumbnailSize), kThumbnailImage, platform::Utf8ToWide(size)});
      } else {
        text += std::string(kThumbnailSize) + "   " + size + "\n";
      }
    }
  }
  return platform::Utf8ToWide(text);
}

std::wstring ListExif(std::istream& file, std::vector<ExifRow>* rows) {
  const auto app1 = ReadJpegSegment(file, kApp1Markers[0]);
  return app1 ? ListExifBlock(*app1, rows) : std::wstring();
}

}  // namespace picture::exif
