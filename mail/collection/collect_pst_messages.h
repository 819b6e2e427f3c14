// Reading every e-mail item of a PST or OST file into CollectedMessage records, for the
// duplicate grouping. The walk has a library file object of its own and runs every library
// call under the fault guard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/collection/collected_message.h"
#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

namespace brantic {

// Which reader a collection uses: the node database, with the library for a file it refuses,
// or the library alone.
enum class CollectionReader { kNodeDatabaseFirst, kLibraryOnly };

// Empties `records`, then appends one record per e-mail item from the mail root down: a
// folder's items before its sub-folders. True when the file was opened and walked, also when
// it holds no e-mail; false with the reason as the thread's last engine error, and no records.
bool CollectPstMessages(const std::filesystem::path& path, std::vector<CollectedMessage>& records,
                        CollectionReader reader = CollectionReader::kNodeDatabaseFirst);

// The record of one e-mail item of the folder at `folderPath`.
CollectedMessage BuildCollectedMessage(GuardedPffCalls& calls, LibpffItem* message, const std::wstring& folderPath,
                                       std::int32_t messageIndex, std::int32_t sequence,
                                       std::uint64_t mailboxFileSize);

}  // namespace brantic
