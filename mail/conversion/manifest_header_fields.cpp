// The fields of a manifest message that both readers take from the message's own properties:
// addressing, transport headers, conversation, times, importance, sensitivity, read flag and
// the RTF body.
#include <utility>

#include "mail/conversion/manifest_message.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/rtf/rtf_body.h"

namespace brantic {
namespace {

constexpr std::uint16_t kImportance = 0x0017;
constexpr std::uint16_t kSensitivity = 0x0036;
constexpr std::uint16_t kConversationIndex = 0x0071;
constexpr std::uint16_t kLastModificationTime = 0x3008;

std::uint16_t Id(std::uint32_t property) { return static_cast<std::uint16_t>(property); }

}  // namespace

void ReadManifestHeaderFields(const MessageValueSource& values, ManifestMessage& message) {
  message.subject = StripSubjectMarker(values.string(Id(kPropertySubject)));
  message.sender = {values.string(Id(kPropertySenderName)), values.string(Id(kPropertySenderAddress)),
                    values.string(Id(kPropertySenderAddressType)), values.string(Id(kPropertySenderSmtpAddress))};
  message.sentRepresenting = {values.string(Id(kPropertySentRepresentingName)),
                              values.string(Id(kPropertySentRepresentingEmailAddress)),
                              values.string(Id(kPropertySentRepresentingAddressType)),
                              values.string(Id(kPropertySentRepresentingSmtpAddress))};
  message.displayTo = values.string(Id(kPropertyDisplayTo));
  message.transportHeaders = values.string(Id(kPropertyTransportHeaders));
  message.conversationTopic = values.string(Id(kPropertyConversationTopic));
  message.conversationIndex = values.binary(kConversationIndex);
  message.submitTime = values.filetime(Id(kPropertyClientSubmitTime));
  message.deliveryTime = values.filetime(Id(kPropertyDeliveryTime));
  message.creationTime = values.filetime(Id(kPropertyCreationTime));
  message.modificationTime = values.filetime(kLastModificationTime);
  message.importance = values.integer32(kImportance);
  message.sensitivity = values.integer32(kSensitivity);
  const std::optional<std::uint32_t> flags = values.integer32(Id(kPropertyMessageFlags));
  message.read = !flags || (*flags & kMessageFlagRead) != 0;
}

void ReadManifestRtfBody(const MessageValueSource& values, ManifestMessage& message) {
  message.bodyRtf = values.binary(Id(kPropertyRtfCompressed));
  if (message.bodyRtf.empty() || !message.bodyHtml.empty() || !message.bodyPlain.empty()) return;
  RtfBody shown = BodyFromCompressedRtf(message.bodyRtf);
  message.bodyHtml = std::move(shown.html);
  if (message.bodyHtml.empty()) message.bodyPlain = std::move(shown.text);
}

}  // namespace brantic
