// What a mailbox file's status and first bytes tell before an open: whether it can be a
// mailbox at all, and whether its header fails its checksum.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Error texts for files that cannot be mailboxes; the unreadable one is followed by its cause.
inline constexpr const char* kEmptyPathText = "PST path empty.";
inline constexpr const char* kFileNotFoundText = "PST file not found.";
inline constexpr const char* kNotAFileText = "PST path is not a file.";
inline constexpr const char* kUnreadableFileText = "Cannot read the PST file";
inline constexpr const char* kInvalidSignatureText =
    "Not a valid PST/OST file (invalid format signature).";
inline constexpr const char* kUnopenableFileText =
    "Cannot open PST file. The file may use an unsupported format version, be encrypted, or be "
    "corrupt.";

// Why the file cannot be a mailbox, read from its status and its first bytes (the magic):
// the error text for it; nullopt when it may be one.
std::optional<std::string> MailboxFileRefusal(const std::filesystem::path& filePath);

// Whether the file's header fails its checksum (false when it is no mailbox header at all).
bool FileHeaderFailsChecksum(const std::filesystem::path& filePath);

// Whether the file's header places a root of its B-trees outside the file, as in a file cut
// short (false when it is no mailbox header at all).
bool BTreeRootOutsideFile(const std::filesystem::path& filePath);

// Why the mailbox file is shorter than its header says ("it is cut short (...)",
// ndb::CutShortCause); nullopt when it is not, or cannot be read.
std::optional<std::string> CutShortFileCause(const std::filesystem::path& filePath);
