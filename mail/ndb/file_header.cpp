// Header fields of the ANSI (32-bit) and Unicode (64-bit) layouts.
#include "mail/ndb/file_header.h"

#include <cstring>
#include <string_view>

#include "mail/rtf/rtf_decompressor.h"

namespace ndb {
namespace {

// Byte offsets of a layout's fields within the header, and how many header bytes a full parse
// needs.
struct HeaderLayout {
  FileFormat format;
  size_t minimumSize;
  size_t fileEnd;
  size_t nodeRootBid;
  size_t blockRootBid;
  size_t cryptMethod;
  unsigned width;  // of ids and offsets
  size_t fullCrc;  // offset of the CRC over the whole header; 0 for none
};

// Both header CRCs cover the bytes from wMagicClient (offset 8) on.
constexpr size_t kCrcStart = 8;
// The partial CRC, stored at offset 4, covers 471 bytes from offset 8; the full CRC covers 516.
constexpr size_t kPartialCrcOffset = 4;
constexpr size_t kPartialCrcBytes = 471;
constexpr size_t kFullCrcBytes = 516;

// ANSI fields are 4 bytes wide, with no full CRC; the two Unicode layouts share every offset and
// differ only in format.
constexpr HeaderLayout kAnsi{FileFormat::Ansi, 512, 168, 184, 192, 461, 4, 0};
constexpr HeaderLayout kUnicode{FileFormat::Unicode, 564, 184, 216, 232, 513, 8, 524};
constexpr HeaderLayout kUnicode4k{FileFormat::Unicode4k, 564, 184, 216, 232, 513, 8, 524};

// The file format's CRC-32 is the one compressed RTF uses.
bool CrcMatches(const uint8_t* base, size_t storedAt, size_t length) {
  const std::string_view covered(reinterpret_cast<const char*>(base + kCrcStart), length);
  return brantic::CompressedRtfCrc(covered) == static_cast<uint32_t>(LoadLe(base + storedAt, 4));
}

const HeaderLayout* LayoutOf(uint16_t version, std::string& refusal) {
  // Versions 14 and 15 read as ANSI; any version other than these, 23 and 36 is refused with its
  // number in the message.
  if (version == 14 || version == 15) return &kAnsi;
  if (version == 23) return &kUnicode;
  if (version == 36) return &kUnicode4k;
  refusal = "unsupported file version " + std::to_string(version);
  return nullptr;
}

const HeaderLayout* SignatureLayout(std::span<const uint8_t> bytes, std::string& refusal) {
  if (bytes.size() < kSignatureBytes || !HasMailboxMagic(bytes)) {
    refusal = "not a mailbox file";
    return nullptr;
  }
  // The version is the 2 bytes at offset 10, which the kSignatureBytes check has shown to be
  // present.
  return LayoutOf(static_cast<uint16_t>(LoadLe(&bytes[10], 2)), refusal);
}

bool HeaderChecksumsMatch(const uint8_t* base, const HeaderLayout& layout) {
  return CrcMatches(base, kPartialCrcOffset, kPartialCrcBytes) &&
         (layout.fullCrc == 0 || CrcMatches(base, layout.fullCrc, kFullCrcBytes));
}

}  // namespace

bool HasMailboxMagic(std::span<const uint8_t> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "!BDN", 4) == 0;
}

std::optional<FileHeader> ParseFileHeader(std::span<const uint8_t> bytes, uint64_t fileSize,
                                          std::string& refusal, bool* rootOutside) {
  // Cleared first, so every refusal except a root outside the file leaves it false.
  if (rootOutside) *rootOutside = false;
  const HeaderLayout* layout = SignatureLayout(bytes, refusal);
  if (!layout) return std::nullopt;
  if (bytes.size() < layout->minimumSize) {
    refusal = "the header is cut short";
    return std::nullopt;
  }
  const uint8_t* base = bytes.data();
  unsigned width = layout->width;
  FileHeader header;
  header.format = layout->format;
  uint8_t crypt = base[layout->cryptMethod];
  // Encodings above Cyclic are refused; any lower byte converts to an enum value.
  if (crypt > static_cast<uint8_t>(BlockEncoding::Cyclic)) {
    refusal = "unknown block encoding " + std::to_string(crypt);
    return std::nullopt;
  }
  header.encoding = static_cast<BlockEncoding>(crypt);
  // A checksum mismatch is recorded rather than refused, and the fields are still read.
  header.checksumMismatch = !HeaderChecksumsMatch(base, *layout);
  header.fileEnd = LoadLe(base + layout->fileEnd, width);
  header.nodeTreeRoot = {LoadLe(base + layout->nodeRootBid, width),
                         LoadLe(base + layout->nodeRootBid + width, width)};
  header.blockTreeRoot = {LoadLe(base + layout->blockRootBid, width),
                          LoadLe(base + layout->blockRootBid + width, width)};
  for (const PageRef& root : {header.nodeTreeRoot, header.blockTreeRoot}) {
    // A root must lie past the header and inside the file: in a longer Unicode file, offset 564
    // passes and 563 is refused.
    if (root.offset < layout->minimumSize || root.offset >= fileSize) {
      refusal = "a B-tree root lies outside the file";
      if (rootOutside) *rootOutside = true;
      return std::nullopt;
    }
  }
  return header;
}

std::optional<std::string> CutShortCause(std::span<const uint8_t> bytes, uint64_t fileSize) {
  if (!HasMailboxMagic(bytes)) return std::nullopt;
  const std::string size = std::to_string(fileSize);
  const std::string insideHeader = "it is cut short (" + size + " bytes, inside its header)";
  // The magic is present but there are too few bytes for the version, so the file ends inside its
  // header.
  if (bytes.size() < kSignatureBytes) return insideHeader;
  std::string refusal;
  const HeaderLayout* layout = LayoutOf(static_cast<uint16_t>(LoadLe(&bytes[10], 2)), refusal);
  if (!layout) return std::nullopt;
  // Too few bytes to hold the file-end field, such as fewer than 172 for ANSI, also means the file
  // ends inside its header.
  if (bytes.size() < layout->fileEnd + layout->width) return insideHeader;
  const uint64_t fileEnd = LoadLe(bytes.data() + layout->fileEnd, layout->width);
  // The checksums are checked only when the whole header is present; a shorter header whose
  // file-end field could be read is trusted unchecked.
  if (bytes.size() >= layout->minimumSize && !HeaderChecksumsMatch(bytes.data(), *layout)) return std::nullopt;
  // A file as long as its header names, or longer, is not cut short.
  if (fileSize >= fileEnd) return std::nullopt;
  return "it is cut short (" + size + " bytes of the " + std::to_string(fileEnd) + " its header names)";
}

}  // namespace ndb
