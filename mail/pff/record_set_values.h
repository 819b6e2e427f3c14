// Entries of one record set of an item (a row of a recipient or contents table), each
// library call under the caller's fault guard. A missing entry point, a failed call or a
// fault gives an empty value.
#pragma once

#include <cstdint>
#include <string>

#include "mail/pff/guarded_pff_calls.h"

// A UTF-8 string entry without trailing NULs: a Unicode one decoded by ReadUnicodeEntry, an
// 8-bit one by libpff, which gives empty also when its declared size is 1 or less. Bounded by
// mailboxFileSize like ReadMessageString.
std::string ReadRecordSetString(GuardedPffCalls& calls, LibpffItem* item, int recordSet,
                                uint32_t entryType, uint64_t mailboxFileSize);

// The raw bytes of a binary entry, trailing NULs included, bounded likewise.
std::string ReadRecordSetBinary(GuardedPffCalls& calls, LibpffItem* item, int recordSet,
                                uint32_t entryType, uint64_t mailboxFileSize);

// A 32-bit entry; false when it is missing or unreadable.
bool ReadRecordSetInteger(GuardedPffCalls& calls, LibpffItem* item, int recordSet,
                          uint32_t entryType, uint32_t* value);
