// A diagnostic listing of the inline images of a mailbox: for every e-mail whose HTML body
// refers to "cid:" images or that has an attachment with a content id, its body sizes, first
// image tags and attachments, as plain text lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

namespace brantic {

// Walks the whole file from its root and prints at most `limit` messages to `out`; every
// library call runs under the fault guard, and a fault ends the walk with a line saying so.
void DumpCidImages(const std::filesystem::path& path, std::int32_t limit, std::FILE* out = stdout);

// A 32-bit property of an item, zero-extended; -1 when it cannot be read, -2 when the
// library has no entry point for it.
std::int64_t ReadEntryValue32(GuardedPffCalls& calls, LibpffItem* item, std::uint32_t propertyId);

}  // namespace brantic
