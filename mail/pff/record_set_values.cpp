/*
 * Reads string, binary and 32-bit entries of one record set of an item, with each call made under
 * the caller's GuardedPffCalls. Strings try ReadUnicodeEntry first and fall back to libpff's UTF-8
 * conversion. Sized values go through ReadBoundedValue with the mailbox file size, which takes a
 * size step and then a read step, so a declared size is checked before any bytes are read.
 */
#include "mail/pff/record_set_values.h"

#include "mail/pff/item_properties.h"

namespace {

// The size and read entry points of one kind of record-set value.
template <typename SizeEntry, typename ReadEntry>
std::string ReadRecordSetValue(GuardedPffCalls& calls, SizeEntry sizeEntry, ReadEntry readEntry,
                               LibpffItem* item, int recordSet, uint32_t entryType,
                               std::size_t smallestSize, uint64_t mailboxFileSize, bool keepTrailingNuls) {
  // An older library without these exports gives an empty value instead of calling null.
  if (sizeEntry == nullptr || readEntry == nullptr) return {};
  std::string value = ReadBoundedValue(
      mailboxFileSize,
      [&](std::size_t* size) {
        // A size below `smallestSize` counts as absent: a UTF-8 string of size 1 holds only its
        // NUL and reads as empty.
        return calls.Call(sizeEntry, item, recordSet, entryType, size, kNoEntryFlags) &&
               *size >= smallestSize;
      },
      [&](std::uint8_t* bytes, std::size_t size) {
        return calls.Call(readEntry, item, recordSet, entryType, bytes, size, kNoEntryFlags);
      },
      keepTrailingNuls);
  // A fault in either step throws away any bytes already gathered.
  return calls.damaged() ? std::string() : value;
}

}  // namespace

std::string ReadRecordSetString(GuardedPffCalls& calls, LibpffItem* item, int recordSet,
                                uint32_t entryType, uint64_t mailboxFileSize) {
  // An entry that decodes as Unicode is returned first; only otherwise is the 8-bit form read.
  if (std::optional<std::string> unicode = ReadUnicodeEntry(calls, item, recordSet, entryType, mailboxFileSize)) {
    return std::move(*unicode);
  }
  const LibpffApi& api = GetLibpffApi();
  constexpr std::size_t kSmallestString = 2;  // one character and its NUL
  return ReadRecordSetValue(calls, api.libpff_item_get_entry_value_utf8_string_size,
                            api.libpff_item_get_entry_value_utf8_string, item, recordSet,
                            entryType, kSmallestString, mailboxFileSize, false);
}

std::string ReadRecordSetBinary(GuardedPffCalls& calls, LibpffItem* item, int recordSet,
                                uint32_t entryType, uint64_t mailboxFileSize) {
  const LibpffApi& api = GetLibpffApi();
  // Any byte counts as content, so a single NUL is kept as a one-byte value.
  constexpr std::size_t kSmallestBinary = 1;
  return ReadRecordSetValue(calls, api.libpff_item_get_entry_value_binary_data_size,
                            api.libpff_item_get_entry_value_binary_data, item, recordSet,
                            entryType, kSmallestBinary, mailboxFileSize, true);
}

bool ReadRecordSetInteger(GuardedPffCalls& calls, LibpffItem* item, int recordSet,
                          uint32_t entryType, uint32_t* value) {
  return calls.Call(GetLibpffApi().libpff_item_get_entry_value_32bit, item, recordSet, entryType,
                    value, kNoEntryFlags);
}
