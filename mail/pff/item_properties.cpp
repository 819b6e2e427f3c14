/*
 * Reads item identifiers, strings, file times and sized values from libpff items, each in a plain
 * form and in a form that runs every library call through a road's guard. Both forms share one
 * template per read, taking a call object: PlainCall calls the entry directly, while GuardedCall
 * goes through GuardedPffCalls::Call. String reads try the item's UTF-16 entry first, then fall
 * back to the library's UTF-8 size-then-bytes pair through ReadBoundedValue, which caps the size
 * by the mailbox size. Guarded string reads return empty once the road is damaged.
 */
#include "mail/pff/item_properties.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_call.h"
#include "mail/pff/message_property_ids.h"
#include "platform/text.h"

namespace {

constexpr std::uint64_t kMaxUtf8BytesPerStoredByte = 3;
constexpr std::uint8_t kSubjectMarker = 0x01;

// The largest value a mailbox of that size can hold: libpff hands out strings as UTF-8,
// and one stored byte (of a code-page or UTF-16 string) becomes at most three.
std::uint64_t MaxItemValueBytes(std::uint64_t mailboxFileSize) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  // A 1000-byte mailbox caps a value at 3000 bytes. For sizes above a third of the largest value
  // the product would overflow, so the cap saturates at the largest value instead.
  return mailboxFileSize > kLargest / kMaxUtf8BytesPerStoredByte ? kLargest
                                                                  : mailboxFileSize * kMaxUtf8BytesPerStoredByte;
}

// A zero-filled buffer of the declared size, or nothing when the size is 0, beyond what
// the mailbox can hold, or cannot be allocated.
bool MakeValueBuffer(std::size_t declaredSize, std::uint64_t mailboxFileSize, std::string& buffer) {
  // With a 1000-byte mailbox, a declared 3000 is accepted and 3001 refused. A zero size yields an
  // empty result without any byte read.
  if (declaredSize == 0 || declaredSize > MaxItemValueBytes(mailboxFileSize)) return false;
  // An allocation the allocator cannot serve becomes a failed read, so the caller gets an empty
  // string instead of an exception.
  try {
    buffer.assign(declaredSize, '\0');
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

void CutTrailingNuls(std::string& value) {
  // "abc\0\0" becomes "abc", and a value made only of NULs becomes empty.
  const std::size_t end = value.find_last_not_of('\0');
  value.resize(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::string ReadBoundedValue(std::uint64_t mailboxFileSize,
                             const std::function<bool(std::size_t* size)>& readSize,
                             const std::function<bool(std::uint8_t* bytes, std::size_t size)>& readBytes,
                             bool keepTrailingNuls) {
  std::size_t size = 0;
  std::string value;
  // The byte read gets exactly the buffer's size, so the library writes only within it. If any of
  // the three steps fails the result is an empty string, the same as for a value that is truly
  // empty.
  if (!readSize(&size) || !MakeValueBuffer(size, mailboxFileSize, value) ||
      !readBytes(reinterpret_cast<std::uint8_t*>(value.data()), value.size())) {
    return {};
  }
  // Trailing NULs left in the filled buffer are dropped unless the caller asks to keep them, so a
  // buffer larger than its text still gives the bare text.
  if (!keepTrailingNuls) CutTrailingNuls(value);
  return value;
}

namespace {

// Calls an entry straight, or through the road's guard.
struct PlainCall {
  template <typename Entry, typename... Arguments>
  bool operator()(Entry entry, Arguments... arguments) const {
    return CallLibpff(entry, arguments...);
  }
};

// GuardedCall holds the road by reference, so the road must outlive it. A fault caught here shows
// afterwards in calls.damaged().
struct GuardedCall {
  GuardedPffCalls& calls;
  template <typename Entry, typename... Arguments>
  bool operator()(Entry entry, Arguments... arguments) const {
    return calls.Call(entry, arguments...);
  }
};

template <typename Invoke>
std::uint32_t ReadIdentifierWith(Invoke invoke, decltype(LibpffApi::libpff_item_get_identifier) entry,
                                 LibpffItem* item) {
  std::uint32_t identifier = 0;
  // Zero stands for failure, so an item whose identifier is truly 0 reads the same as a failed
  // read.
  return invoke(entry, item, &identifier) ? identifier : 0;
}

template <typename Invoke>
std::optional<std::string> ReadUnicodeEntryWith(Invoke invoke, LibpffItem* item, int recordSet,
                                                std::uint32_t entryType, std::uint64_t mailboxFileSize) {
  // The entry is requested as a Unicode string, and the pointer and size handed back are decoded
  // as UTF-16LE.
  constexpr std::uint32_t kUnicodeStringType = 0x001F;
  std::uint32_t valueType = kUnicodeStringType;
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  if (!invoke(GetLibpffApi().libpff_item_get_entry_value, item, recordSet, entryType, &valueType, &data,
              &size, kNoEntryFlags)) {
    return std::nullopt;
  }
  // A value that reads but has no data, or claims more bytes than the mailbox holds, gives an
  // empty string rather than nullopt. Callers then keep that empty value and do not fall back to
  // the UTF-8 read.
  if (data == nullptr || size > mailboxFileSize) return std::string();
  std::string value = platform::Utf16LeBytesToUtf8({reinterpret_cast<const char*>(data), size});
  CutTrailingNuls(value);
  return value;
}

template <typename Invoke>
std::string ReadMessageStringWith(Invoke invoke, LibpffItem* item, std::uint32_t propertyId,
                                  std::uint64_t mailboxFileSize) {
  constexpr int kRecordSet = 0;
  // Nullopt comes only from a failed entry read. Only then is the message's UTF-8 entry read,
  // through ReadBoundedValue.
  if (std::optional<std::string> unicode = ReadUnicodeEntryWith(invoke, item, kRecordSet, propertyId, mailboxFileSize)) {
    return std::move(*unicode);
  }
  const LibpffApi& api = GetLibpffApi();
  return ReadBoundedValue(
      mailboxFileSize,
      [&](std::size_t* size) {
        return invoke(api.libpff_message_get_entry_value_utf8_string_size, item, propertyId, size);
      },
      [&](std::uint8_t* bytes, std::size_t size) {
        return invoke(api.libpff_message_get_entry_value_utf8_string, item, propertyId, bytes, size);
      });
}

template <typename Invoke>
std::uint64_t ReadMessageFiletimeWith(Invoke invoke, LibpffItem* item, std::uint32_t propertyId) {
  constexpr int kRecordSet = 0;
  constexpr std::uint8_t kFlags = 0;
  std::uint64_t filetime = 0;
  return invoke(GetLibpffApi().libpff_item_get_entry_value_filetime, item, kRecordSet, propertyId,
                &filetime, kFlags)
             ? filetime
             : 0;
}

template <typename Invoke>
std::uint64_t ReadMessageDeliveryTimeWith(Invoke invoke, LibpffItem* message) {
  const std::uint64_t delivered = ReadMessageFiletimeWith(invoke, message, brantic::kPropertyDeliveryTime);
  // A zero time means unread or unset, so the client submit time stands in when the delivery time
  // is missing.
  return delivered != 0 ? delivered
                        : ReadMessageFiletimeWith(invoke, message, brantic::kPropertyClientSubmitTime);
}

template <typename Invoke>
std::string ReadSizedValueWith(Invoke invoke, LibpffItem* item, LibpffValueSizeFunction sizeFunction,
                               LibpffValueReadFunction readFunction, std::uint64_t mailboxFileSize) {
  return ReadBoundedValue(
      mailboxFileSize, [&](std::size_t* size) { return invoke(sizeFunction, item, size); },
      [&](std::uint8_t* bytes, std::size_t size) { return invoke(readFunction, item, bytes, size); });
}

}  // namespace

std::uint32_t GetItemIdentifier(LibpffItem* item) {
  return ReadIdentifierWith(PlainCall{}, GetLibpffApi().libpff_item_get_identifier, item);
}

std::uint32_t GetItemIdentifier(GuardedPffCalls& calls, LibpffItem* item) {
  return ReadIdentifierWith(GuardedCall{calls}, GetLibpffApi().libpff_item_get_identifier, item);
}

std::uint32_t GetItemParentIdentifier(LibpffItem* item) {
  return ReadIdentifierWith(PlainCall{}, GetLibpffApi().libpff_item_get_parent_identifier, item);
}

std::uint32_t GetItemParentIdentifier(GuardedPffCalls& calls, LibpffItem* item) {
  return ReadIdentifierWith(GuardedCall{calls}, GetLibpffApi().libpff_item_get_parent_identifier, item);
}

std::string ReadMessageString(LibpffItem* item, std::uint32_t propertyId, std::uint64_t mailboxFileSize) {
  return ReadMessageStringWith(PlainCall{}, item, propertyId, mailboxFileSize);
}

std::string ReadMessageString(GuardedPffCalls& calls, LibpffItem* item, std::uint32_t propertyId,
                              std::uint64_t mailboxFileSize) {
  std::string value = ReadMessageStringWith(GuardedCall{calls}, item, propertyId, mailboxFileSize);
  // damaged() also reads the file's flag. A fault on any road of the same file, even during this
  // read, therefore empties the result.
  return calls.damaged() ? std::string() : value;
}

std::optional<std::string> ReadUnicodeEntry(GuardedPffCalls& calls, LibpffItem* item, int recordSet,
                                            std::uint32_t entryType, std::uint64_t mailboxFileSize) {
  std::optional<std::string> value = ReadUnicodeEntryWith(GuardedCall{calls}, item, recordSet, entryType,
                                                          mailboxFileSize);
  // The optional stays engaged but empty, so callers keep the Unicode branch and do not fall back
  // to the UTF-8 read of a damaged road.
  if (value && calls.damaged()) value->clear();
  return value;
}

std::string ReadPlainTextBody(GuardedPffCalls& calls, LibpffItem* message, std::uint64_t mailboxFileSize) {
  constexpr int kRecordSet = 0;
  if (std::optional<std::string> unicode =
          ReadUnicodeEntry(calls, message, kRecordSet, brantic::kPropertyBody, mailboxFileSize)) {
    return std::move(*unicode);
  }
  const LibpffApi& api = GetLibpffApi();
  // The library's plain-text body entry points are used only when the Unicode body entry could not
  // be read.
  return ReadSizedValue(calls, message, api.libpff_message_get_plain_text_body_size,
                        api.libpff_message_get_plain_text_body, mailboxFileSize);
}

std::uint64_t ReadMessageFiletime(LibpffItem* item, std::uint32_t propertyId) {
  return ReadMessageFiletimeWith(PlainCall{}, item, propertyId);
}

std::uint64_t ReadMessageFiletime(GuardedPffCalls& calls, LibpffItem* item, std::uint32_t propertyId) {
  return ReadMessageFiletimeWith(GuardedCall{calls}, item, propertyId);
}

std::uint64_t ReadMessageDeliveryTime(LibpffItem* message) {
  return ReadMessageDeliveryTimeWith(PlainCall{}, message);
}

std::uint64_t ReadMessageDeliveryTime(GuardedPffCalls& calls, LibpffItem* message) {
  return ReadMessageDeliveryTimeWith(GuardedCall{calls}, message);
}

std::string ReadSizedValue(LibpffItem* item, LibpffValueSizeFunction sizeFunction,
                           LibpffValueReadFunction readFunction, std::uint64_t mailboxFileSize) {
  return ReadSizedValueWith(PlainCall{}, item, sizeFunction, readFunction, mailboxFileSize);
}

std::string ReadSizedValue(GuardedPffCalls& calls, LibpffItem* item, LibpffValueSizeFunction sizeFunction,
                           LibpffValueReadFunction readFunction, std::uint64_t mailboxFileSize) {
  std::string value = ReadSizedValueWith(GuardedCall{calls}, item, sizeFunction, readFunction, mailboxFileSize);
  // As in ReadMessageString, a road or file that is damaged after the read turns the value into an
  // empty string.
  return calls.damaged() ? std::string() : value;
}

// The string is taken by value, so the caller's copy keeps its marker.
std::string StripSubjectMarker(std::string subject) {
  EraseSubjectMarker(subject);
  return subject;
}

void EraseSubjectMarker(std::string& subject) {
  // The marker byte and the byte after it are both erased, so "\x01Xhello" becomes "hello". The
  // size check guarantees both bytes exist, and a lone marker byte is left alone.
  if (subject.size() > 1 && static_cast<std::uint8_t>(subject[0]) == kSubjectMarker) subject.erase(0, 2);
}
