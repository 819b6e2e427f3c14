/*
 * Answers questions about a would-be mailbox file from its status and first bytes. All reads go
 * through ReadFirstBytes, which accepts a short file and fails only on a hard read error. The
 * refusal check reads only the signature bytes. The checksum, root and cut-short checks read a
 * whole header and pass the file size along, so the header parser can compare it with the offsets
 * it holds.
 */
#include "mail/archive/mailbox_file_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <span>
#include <system_error>
#include <vector>

#include "mail/ndb/file_header.h"

namespace fs = std::filesystem;

namespace {

// Up to `count` bytes from the start of the file; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFirstBytes(const fs::path& filePath, std::size_t count) {
  // Cleared so that MailboxFileRefusal can tell an open that failed with a cause in errno from one
  // that set none.
  errno = 0;
  std::ifstream stream(filePath, std::ios::binary);
  if (!stream) return std::nullopt;
  std::vector<uint8_t> bytes(count);
  stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  if (stream.bad()) return std::nullopt;
  // A file shorter than count gives fewer bytes, not a failure: a short read sets eof and fail but
  // not bad, so a 300-byte file read for 512 yields 300.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
  return bytes;
}

// The file's header as ndb::ParseFileHeader reads it; nullopt when the file cannot be read.
std::optional<ndb::FileHeader> ReadFileHeader(const fs::path& filePath, bool* rootOutside) {
  if (rootOutside) *rootOutside = false;
  const std::optional<std::vector<uint8_t>> bytes = ReadFirstBytes(filePath, ndb::kHeaderBytes);
  if (!bytes) return std::nullopt;
  std::error_code sizeError;
  const uintmax_t size = fs::file_size(filePath, sizeError);
  std::string refusal;
  // When the size cannot be had, the count of bytes read is passed as the size instead; the
  // refusal text the parser writes is not used here.
  return ndb::ParseFileHeader(*bytes, sizeError ? bytes->size() : size, refusal, rootOutside);
}

}  // namespace

std::optional<std::string> MailboxFileRefusal(const fs::path& filePath) {
  if (filePath.empty()) return kEmptyPathText;
  std::error_code statusError;
  const fs::file_status status = fs::status(filePath, statusError);
  if (!fs::exists(status)) return kFileNotFoundText;
  if (!fs::is_regular_file(status)) return kNotAFileText;
  const std::optional<std::vector<uint8_t>> bytes = ReadFirstBytes(filePath, ndb::kSignatureBytes);
  if (!bytes) {
    // errno is copied at once, before building the text can change it; a cause of 0 gives the bare
    // text with a full stop.
    const int cause = errno;
    std::string text = kUnreadableFileText;
    return cause != 0 ? text + ": " + std::generic_category().message(cause) + "." : text + ".";
  }
  // With the magic, the open itself judges the version and the rest.
  if (ndb::HasMailboxMagic(*bytes)) return std::nullopt;
  return kInvalidSignatureText;
}

bool FileHeaderFailsChecksum(const fs::path& filePath) {
  const std::optional<ndb::FileHeader> header = ReadFileHeader(filePath, nullptr);
  return header && header->checksumMismatch;
}

bool BTreeRootOutsideFile(const fs::path& filePath) {
  bool rootOutside = false;
  ReadFileHeader(filePath, &rootOutside);
  return rootOutside;
}

std::optional<std::string> CutShortFileCause(const fs::path& filePath) {
  const std::optional<std::vector<uint8_t>> bytes = ReadFirstBytes(filePath, ndb::kHeaderBytes);
  std::error_code sizeError;
  const uintmax_t size = fs::file_size(filePath, sizeError);
  if (!bytes || sizeError) return std::nullopt;
  return ndb::CutShortCause(*bytes, size);
}
