// MAPI property identifiers (the upper 16 bits of the property tags) of message and
// attachment items.
#pragma once

#include <cstdint>

namespace brantic {

// Single-value properties that the message list reads for each row.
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

// The full message record.
inline constexpr uint32_t kPropertySentRepresentingName = 0x0042;
inline constexpr uint32_t kPropertySentRepresentingAddressType = 0x0064;
inline constexpr uint32_t kPropertySentRepresentingEmailAddress = 0x0065;
inline constexpr uint32_t kPropertyConversationTopic = 0x0070;
inline constexpr uint32_t kPropertyTransportHeaders = 0x007D;
inline constexpr uint32_t kPropertySenderAddressType = 0x0C1E;
inline constexpr uint32_t kPropertyDisplayBcc = 0x0E02;
inline constexpr uint32_t kPropertyDisplayCc = 0x0E03;
inline constexpr uint32_t kPropertyBody = 0x1000;
// Read as raw binary from record set 0 and handed to the RTF converter when a message has no other
// body.
inline constexpr uint32_t kPropertyRtfCompressed = 0x1009;
inline constexpr uint32_t kPropertyInternetMessageId = 0x1035;
inline constexpr uint32_t kPropertyInternetReferences = 0x1039;
inline constexpr uint32_t kPropertyInReplyTo = 0x1042;
inline constexpr uint32_t kPropertyCreationTime = 0x3007;
inline constexpr uint32_t kPropertySenderSmtpAddress = 0x5D01;
inline constexpr uint32_t kPropertySentRepresentingSmtpAddress = 0x5D02;

// Recipient table rows.
inline constexpr uint32_t kPropertyRecipientType = 0x0C15;
inline constexpr uint32_t kPropertyRecordKey = 0x0FF9;
inline constexpr uint32_t kPropertyDisplayName = 0x3001;
inline constexpr uint32_t kPropertyAddressType = 0x3002;
inline constexpr uint32_t kPropertyEmailAddress = 0x3003;
inline constexpr uint32_t kPropertySmtpAddress = 0x39FE;
inline constexpr uint32_t kPropertyRecipientDisplayName = 0x5FF6;

// Bits of kPropertyMessageFlags.
inline constexpr uint32_t kMessageFlagHasAttachments = 0x10;

}  // namespace brantic
