// The mailbox file's header: format, block encoding and the roots of the two B-trees.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "mail/ndb/ndb_types.h"

namespace ndb {

// Bytes a header read needs at most.
constexpr size_t kHeaderBytes = 564;

// Bytes that show whether a file can be a mailbox: the magic and the format version.
constexpr size_t kSignatureBytes = 12;

// Whether the bytes start with the mailbox magic.
bool HasMailboxMagic(std::span<const uint8_t> bytes);

// The header of a supported file, or nullopt with `refusal` saying why the file is not one:
// not a mailbox, a version this reader does not handle, an unknown encoding, or roots outside
// the file. `rootOutside`, when given, tells whether the refusal is the last.
std::optional<FileHeader> ParseFileHeader(std::span<const uint8_t> bytes, uint64_t fileSize,
                                          std::string& refusal, bool* rootOutside = nullptr);

// Why a file whose first bytes (at most kHeaderBytes) are `bytes` is shorter than its header
// says, when it is: "it is cut short (N bytes of the M its header names)", or "(N bytes,
// inside its header)" when it ends before the size its header names. nullopt for a file that is
// whole, is not a mailbox, or whose header fails its checksum (and so names no size to trust).
std::optional<std::string> CutShortCause(std::span<const uint8_t> bytes, uint64_t fileSize);

}  // namespace ndb
