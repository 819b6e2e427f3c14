#include "mail/pff/item_properties.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "mail/pff/libpff_call.h"
#include "mail/pff/message_property_ids.h"

namespace {

constexpr std::uint64_t kMaxUtf8BytesPerStoredByte = 3;
constexpr std::uint8_t kSubjectMarker = 0x01;

std::uint32_t ReadIdentifier(decltype(LibpffApi::libpff_item_get_identifier) entry, LibpffItem* item) {
  std::uint32_t identifier = 0;
  return CallLibpff(entry, item, &identifier) ? identifier : 0;
}

// The largest value a mailbox of that size can hold: libpff hands out strings as UTF-8,
// and one stored byte (of a code-page or UTF-16 string) becomes at most three.
std::uint64_t MaxItemValueBytes(std::uint64_t mailboxFileSize) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  return mailboxFileSize > kLargest / kMaxUtf8BytesPerStoredByte ? kLargest
                                                                  : mailboxFileSize * kMaxUtf8BytesPerStoredByte;
}

// A zero-filled buffer of the declared size, or nothing when the size is 0, beyond what
// the mailbox can hold, or cannot be allocated.
bool MakeValueBuffer(std::size_t declaredSize, std::uint64_t mailboxFileSize, std::string& buffer) {
  if (declaredSize == 0 || declaredSize > MaxItemValueBytes(mailboxFileSize)) return false;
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
  const std::size_t end = value.find_last_not_of('\0');
  value.resize(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::string ReadBoundedValue(std::uint64_t mailboxFileSize,
                             const std::function<bool(std::size_t* size)>& readSize,
                             const std::function<bool(std::uint8_t* bytes, std::size_t size)>& readBytes) {
  std::size_t size = 0;
  std::string value;
  if (!readSize(&size) || !MakeValueBuffer(size, mailboxFileSize, value) ||
      !readBytes(reinterpret_cast<std::uint8_t*>(value.data()), value.size())) {
    return {};
  }
  CutTrailingNuls(value);
  return value;
}

std::uint32_t GetItemIdentifier(LibpffItem* item) {
  return ReadIdentifier(GetLibpffApi().libpff_item_get_identifier, item);
}

std::uint32_t GetItemParentIdentifier(LibpffItem* item) {
  return ReadIdentifier(GetLibpffApi().libpff_item_get_parent_identifier, item);
}

std::string ReadMessageString(LibpffItem* item, std::uint32_t propertyId, std::uint64_t mailboxFileSize) {
  const LibpffApi& api = GetLibpffApi();
  return ReadBoundedValue(
      mailboxFileSize,
      [&](std::size_t* size) {
        return CallLibpff(api.libpff_message_get_entry_value_utf8_string_size, item, propertyId, size);
      },
      [&](std::uint8_t* bytes, std::size_t size) {
        return CallLibpff(api.libpff_message_get_entry_value_utf8_string, item, propertyId, bytes, size);
      });
}

std::uint64_t ReadMessageFiletime(LibpffItem* item, std::uint32_t propertyId) {
  constexpr int kRecordSet = 0;
  constexpr std::uint8_t kFlags = 0;
  std::uint64_t filetime = 0;
  return CallLibpff(GetLibpffApi().libpff_item_get_entry_value_filetime, item, kRecordSet, propertyId,
                    &filetime, kFlags)
             ? filetime
             : 0;
}

std::uint64_t ReadMessageDeliveryTime(LibpffItem* message) {
  const std::uint64_t delivered = ReadMessageFiletime(message, brantic::kPropertyDeliveryTime);
  return delivered != 0 ? delivered : ReadMessageFiletime(message, brantic::kPropertyClientSubmitTime);
}

std::string ReadSizedValue(LibpffItem* item, LibpffValueSizeFunction sizeFunction,
                           LibpffValueReadFunction readFunction, std::uint64_t mailboxFileSize) {
  return ReadBoundedValue(
      mailboxFileSize, [&](std::size_t* size) { return CallLibpff(sizeFunction, item, size); },
      [&](std::uint8_t* bytes, std::size_t size) { return CallLibpff(readFunction, item, bytes, size); });
}

std::string StripSubjectMarker(std::string subject) {
  if (subject.size() > 1 && static_cast<std::uint8_t>(subject[0]) == kSubjectMarker) subject.erase(0, 2);
  return subject;
}
