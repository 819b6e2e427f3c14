// Names and places of a PST-to-PDF export's files: unique stems per run, the folder layout
// below the destination and the choice of folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_folder.h"

namespace brantic {

// The stems one run has used, and its counter for messages without a usable subject.
struct UsedMessageNames {
  std::set<std::wstring> names;
  std::int32_t emailCounter = 0;
};

// The sanitized subject; "email1", "email2" ... when that is empty; "_2", "_3" ... behind a
// name already used in this run. The chosen name is recorded as used.
std::wstring MakeUniqueMessageName(std::wstring_view subject, UsedMessageNames& used);

// The output file of one message: the destination, then (unless flat) the folder layout of
// its non-empty folder path, which is created; the unique stem and ".pdf", ".html" or ".txt".
// A folder that cannot be made is told in *folderFault.
std::filesystem::path BuildPdfOutputPath(const std::string& subject, std::wstring_view folderPath,
                                         const std::filesystem::path& destination, std::int32_t outputFormat,
                                         UsedMessageNames& used, bool flatOutput,
                                         platform::FolderFault* folderFault = nullptr);

// Whether the folder path equals or lies below one of the entries: backslashes count as
// slashes, ASCII case is ignored, and a match ends at the path's end or at a slash.
bool FolderPathMatches(std::wstring_view folderPath, const std::vector<std::wstring>& entries);

// Whether the text holds a code unit of 128 or above.
bool HasNonAscii(std::wstring_view text);
// Whether the path holds a character outside ASCII.
bool PathHasNonAscii(const std::filesystem::path& path);

}  // namespace brantic
