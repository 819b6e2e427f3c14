// The fields of a manifest message that both readers take from the message's own properties:
// class, subject, addressing, transport headers, message identifiers, reply-to, conversation,
// times, importance, sensitivity, flags, follow-up flag and the RTF body.
#include <utility>

#include "mail/conversion/manifest_message.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/rtf/rtf_body.h"

namespace brantic {
namespace {

// Property ids used only here, passed straight to the value sources as 16-bit ids.
constexpr std::uint16_t kImportance = 0x0017;
constexpr std::uint16_t kSensitivity = 0x0036;
constexpr std::uint16_t kReplyRecipientEntries = 0x004F;
constexpr std::uint16_t kReplyRecipientNames = 0x0050;
constexpr std::uint16_t kConversationIndex = 0x0071;
constexpr std::uint16_t kFlagStatus = 0x1090;
constexpr std::uint16_t kFlagCompleteTime = 0x1091;
constexpr std::uint16_t kFollowupIcon = 0x1095;
constexpr std::uint16_t kLastModificationTime = 0x3008;
constexpr char kSubjectMarker = '\x01';

// The shared property constants are 32-bit, while the value sources take 16-bit ids, so only the
// low 16 bits are passed.
std::uint16_t Id(std::uint32_t property) { return static_cast<std::uint16_t>(property); }

// The subject without its marker, and the marker's length character (one byte of UTF-8), 0
// for a subject stored without a marker.
void ReadSubject(std::string stored, ManifestMessage& message) {
  // A marker byte, then a length character below 0x80, then text: "\x01\x05Hello" gives
  // subjectMarker 5 and subject "Hello". A byte of 0x80 or above is not one byte of UTF-8, so that
  // case falls through.
  if (stored.size() > 1 && stored[0] == kSubjectMarker && static_cast<unsigned char>(stored[1]) < 0x80) {
    message.subjectMarker = static_cast<unsigned char>(stored[1]);
    message.subject = stored.substr(2);
    return;
  }
  // A non-empty subject without the marker sets subjectMarker to 0. An empty subject, a lone
  // marker byte, or a marker followed by a byte of 0x80 or above leaves subjectMarker as it was,
  // and StripSubjectMarker takes the text.
  if (!stored.empty() && stored[0] != kSubjectMarker) message.subjectMarker = 0;
  message.subject = StripSubjectMarker(std::move(stored));
}

}  // namespace

void ReadManifestHeaderFields(const MessageValueSource& values, ManifestMessage& message) {
  message.messageClass = values.string(Id(kPropertyMessageClass));
  ReadSubject(values.string(Id(kPropertySubject)), message);
  message.sender = {values.string(Id(kPropertySenderName)), values.string(Id(kPropertySenderAddress)),
                    values.string(Id(kPropertySenderAddressType)), values.string(Id(kPropertySenderSmtpAddress))};
  message.sentRepresenting = {values.string(Id(kPropertySentRepresentingName)),
                              values.string(Id(kPropertySentRepresentingEmailAddress)),
                              values.string(Id(kPropertySentRepresentingAddressType)),
                              values.string(Id(kPropertySentRepresentingSmtpAddress))};
  message.displayTo = values.string(Id(kPropertyDisplayTo));
  message.transportHeaders = values.string(Id(kPropertyTransportHeaders));
  message.internetMessageId = values.string(Id(kPropertyInternetMessageId));
  message.inReplyTo = values.string(Id(kPropertyInReplyTo));
  message.references = values.string(Id(kPropertyInternetReferences));
  message.replyToNames = values.string(kReplyRecipientNames);
  message.replyToEntries = values.binary(kReplyRecipientEntries);
  message.conversationTopic = values.string(Id(kPropertyConversationTopic));
  message.conversationIndex = values.binary(kConversationIndex);
  message.submitTime = values.filetime(Id(kPropertyClientSubmitTime));
  message.deliveryTime = values.filetime(Id(kPropertyDeliveryTime));
  message.creationTime = values.filetime(Id(kPropertyCreationTime));
  message.modificationTime = values.filetime(kLastModificationTime);
  message.importance = values.integer32(kImportance);
  message.sensitivity = values.integer32(kSensitivity);
  message.flags = values.integer32(Id(kPropertyMessageFlags));
  // A message with no flags value counts as read. With flags, only the read bit decides, so flags
  // 0 means unread.
  message.read = !message.flags || (*message.flags & kMessageFlagRead) != 0;
  message.flagStatus = values.integer32(kFlagStatus);
  message.followupIcon = values.integer32(kFollowupIcon);
  message.flagCompleteTime = values.filetime(kFlagCompleteTime);
}

void ReadManifestRtfBody(const MessageValueSource& values, ManifestMessage& message) {
  message.bodyRtf = values.binary(Id(kPropertyRtfCompressed));
  // The compressed RTF is always kept. It becomes a shown body only when neither an HTML nor a
  // plain body was read, so this must run after both have been read.
  if (message.bodyRtf.empty() || !message.bodyHtml.empty() || !message.bodyPlain.empty()) return;
  RtfBody shown = BodyFromCompressedRtf(message.bodyRtf);
  message.bodyHtml = std::move(shown.html);
  // The RTF's text is used only when the RTF gives no HTML, so at most one body is filled from it.
  if (message.bodyHtml.empty()) message.bodyPlain = std::move(shown.text);
}

}  // namespace brantic
