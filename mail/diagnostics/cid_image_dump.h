// A diagnostic listing of the inline images of a mailbox: for every e-mail whose HTML body
// refers to "cid:" images or that has an attachment with a content id, its body sizes, first
// image tags and attachments, as plain text lines. Read over the node database, with the
// library for a file or message it cannot read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "mail/diagnostics/cid_dump_lines.h"
#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

namespace brantic {

// Which reader the listing uses: the node database, with the library for a file or message it
// refuses, or the library alone.
enum class CidDumpReader { kNodeDatabaseFirst, kLibraryOnly };

// Walks the whole file from its root, a folder's messages before its sub-folders, and prints
// at most `limit` messages to `out`; every library call runs under the fault guard, and a
// fault ends the walk with a line saying so.
void DumpCidImages(const std::filesystem::path& path, std::int32_t limit, std::FILE* out = stdout,
                   CidDumpReader reader = CidDumpReader::kNodeDatabaseFirst);

// The listing's record of one message read through the library.
CidDumpMessage ReadLibraryCidMessage(GuardedPffCalls& calls, LibpffItem* message, std::uint64_t mailboxFileSize);

// A 32-bit property of an item, zero-extended; -1 when it cannot be read, -2 when the
// library has no entry point for it.
std::int64_t ReadEntryValue32(GuardedPffCalls& calls, LibpffItem* item, std::uint32_t propertyId);

}  // namespace brantic
