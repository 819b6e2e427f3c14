// MAPI property identifiers (the upper 16 bits of the property tags) of message and
// attachment items.
#pragma once

#include <cstdint>

namespace brantic {

inline constexpr uint32_t kPropertyMessageClass = 0x001A;
inline constexpr uint32_t kPropertySubject = 0x0037;
inline constexpr uint32_t kPropertyClientSubmitTime = 0x0039;
inline constexpr uint32_t kPropertySenderName = 0x0C1A;
inline constexpr uint32_t kPropertySenderAddress = 0x0C1F;
inline constexpr uint32_t kPropertyDisplayTo = 0x0E04;
inline constexpr uint32_t kPropertyDeliveryTime = 0x0E06;
inline constexpr uint32_t kPropertyMessageFlags = 0x0E07;
inline constexpr uint32_t kPropertyMessageSize = 0x0E08;
inline constexpr uint32_t kPropertyAttachLongFileName = 0x3707;
inline constexpr uint32_t kPropertyAttachMimeTag = 0x370E;
inline constexpr uint32_t kPropertyAttachContentId = 0x3712;

// Bits of kPropertyMessageFlags.
inline constexpr uint32_t kMessageFlagHasAttachments = 0x10;

}  // namespace brantic
