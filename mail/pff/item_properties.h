// Reading the properties of a libpff item. Every read goes through the LibpffApi table and
// never fails: a missing entry point, a failed call or an unusable value gives 0 or an
// empty string. No lock is taken; the caller holds the archive's mutex. Most readers come
// twice: plain, and with a GuardedPffCalls that runs every library call under the fault
// guard (a fault, or a road already damaged, gives 0 or an empty string); the Unicode entry
// and the plain-text body are read on guarded roads only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "mail/pff/libpff_api.h"

// The flags argument of libpff's entry readers: none.
constexpr std::uint8_t kNoEntryFlags = 0;

class GuardedPffCalls;

// The size and read entry points of a value that libpff delivers as a byte buffer:
// folder names, HTML and plain-text bodies.
using LibpffValueSizeFunction = int (*)(LibpffItem* item, std::size_t* size, LibpffError** error);
using LibpffValueReadFunction = int (*)(LibpffItem* item, std::uint8_t* value, std::size_t size,
                                        LibpffError** error);

// The item's identifier; 0 when the library lacks the entry point or the call fails.
std::uint32_t GetItemIdentifier(LibpffItem* item);
// The identifier of the item's parent; 0 likewise.
std::uint32_t GetItemParentIdentifier(LibpffItem* item);
std::uint32_t GetItemIdentifier(GuardedPffCalls& calls, LibpffItem* item);
std::uint32_t GetItemParentIdentifier(GuardedPffCalls& calls, LibpffItem* item);

// A UTF-8 string property of a message or attachment item, without trailing NULs.
// propertyId is the upper 16 bits of the MAPI tag (0x0037 for the subject). A Unicode
// string is decoded from its stored UTF-16 (ReadUnicodeEntry); an 8-bit one as libpff does.
// The size the file declares for the value is trusted up to three times mailboxFileSize
// (one stored byte becomes at most three UTF-8 bytes); a larger size, or one that cannot
// be allocated, gives an empty string without calling the read.
std::string ReadMessageString(LibpffItem* item, std::uint32_t propertyId, std::uint64_t mailboxFileSize);
std::string ReadMessageString(GuardedPffCalls& calls, LibpffItem* item, std::uint32_t propertyId,
                              std::uint64_t mailboxFileSize);

// A Unicode string entry (value type 0x001F) of one record set, decoded here from the UTF-16
// it is stored as, without trailing NULs: libpff's own conversion garbles characters beyond
// U+FFFF. Nothing when the library lacks the entry point, the entry is missing or holds
// another type (an 8-bit string among them); empty when the road is damaged or the value is
// larger than the mailbox.
std::optional<std::string> ReadUnicodeEntry(GuardedPffCalls& calls, LibpffItem* item, int recordSet,
                                            std::uint32_t entryType, std::uint64_t mailboxFileSize);

// A message's plain-text body (0x1000) as UTF-8 without trailing NULs: a Unicode one decoded
// by ReadUnicodeEntry, an 8-bit one as libpff gives it; bounded like ReadSizedValue.
std::string ReadPlainTextBody(GuardedPffCalls& calls, LibpffItem* message, std::uint64_t mailboxFileSize);

// A FILETIME property (record set 0); 0 when the library lacks the entry point, the
// property is missing or the call fails.
std::uint64_t ReadMessageFiletime(LibpffItem* item, std::uint32_t propertyId);
std::uint64_t ReadMessageFiletime(GuardedPffCalls& calls, LibpffItem* item, std::uint32_t propertyId);

// A message's date: its delivery time, else its client submit time; 0 when it has neither.
std::uint64_t ReadMessageDeliveryTime(LibpffItem* message);
std::uint64_t ReadMessageDeliveryTime(GuardedPffCalls& calls, LibpffItem* message);

// The bytes of a value read through its size and read entry points, without trailing NULs
// and without any character-set conversion. Bounded by mailboxFileSize like
// ReadMessageString; empty when either entry point is missing or a call fails.
std::string ReadSizedValue(LibpffItem* item, LibpffValueSizeFunction sizeFunction,
                           LibpffValueReadFunction readFunction, std::uint64_t mailboxFileSize);
std::string ReadSizedValue(GuardedPffCalls& calls, LibpffItem* item, LibpffValueSizeFunction sizeFunction,
                           LibpffValueReadFunction readFunction, std::uint64_t mailboxFileSize);

// The bytes of a value read in two steps: readSize gives the size the file declares, then
// readBytes fills a zeroed buffer of that size; each answers false when its call fails. The
// bytes come without trailing NULs (unless keepTrailingNuls), bounded by mailboxFileSize like
// ReadMessageString; empty when a step fails.
std::string ReadBoundedValue(std::uint64_t mailboxFileSize,
                             const std::function<bool(std::size_t* size)>& readSize,
                             const std::function<bool(std::uint8_t* bytes, std::size_t size)>& readBytes,
                             bool keepTrailingNuls = false);

// Removes the store's subject-prefix marker: when the subject is longer than one byte and
// starts with 0x01, its first two bytes go.
std::string StripSubjectMarker(std::string subject);
// The same in place.
void EraseSubjectMarker(std::string& subject);
