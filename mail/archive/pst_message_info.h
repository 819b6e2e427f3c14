// One light row per e-mail message, as the message list shows it.
#pragma once

#include <cstdint>
#include <string>

namespace brantic {

// Where a row's item lives.
enum PstSourceKind : uint8_t {
  kSourceSubMessage = 0,  // sub-message of a folder
  kSourceRecovered = 1,   // recovered item
  kSourceOrphan = 2,      // orphan item
  kSourceUnreached = 3,   // item of libpff's item tree that the folder walk did not reach
};

// libpff's item type of a folder.
inline constexpr uint8_t kItemTypeFolder = 14;
// libpff item types that make message rows: e-mail and S/MIME e-mail.
inline constexpr uint8_t kItemTypeEmail = 11;
inline constexpr uint8_t kItemTypeEmailSmime = 12;
inline bool IsMailItemType(uint8_t itemType) {
  return itemType == kItemTypeEmail || itemType == kItemTypeEmailSmime;
}

struct PstMessageInfo {
  // Members are ordered by size, so that a large folder's rows take less memory.
  std::string subject;  // UTF-8
  std::string senderName;
  std::string senderAddress;
  std::string displayTo;
  uint64_t deliveryTime = 0;  // FILETIME; 0 when absent
  int32_t folderIndex = -1;
  int32_t messageIndex = -1;  // position in its source
  uint32_t size = 0;
  int32_t attachmentCount = -1;  // -1 not read
  uint32_t identifier = 0;
  uint32_t parentIdentifier = 0;
  uint32_t flags = 0;  // damage flags
  uint8_t sourceKind = kSourceSubMessage;
  uint8_t itemType = 0;  // libpff item type: 11 or 12
  bool hasAttachments = false;
  bool fromVirtualFolder = false;
};

}  // namespace brantic
