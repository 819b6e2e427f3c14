// The string fields, the lost-body judgement and the summary line of a full message load.
#include "mail/message/message_load_steps.h"

#include <atomic>
#include <cstdio>

#include "mail/archive/damage_flags.h"
#include "mail/log/pst_log.h"
#include "mail/pff/message_property_ids.h"

namespace brantic {
namespace {

// A message without bodies whose attachments fall this far short of its stored size has
// lost its text.
constexpr uint64_t kBodySlackBytes = 4096;
// Loads of a process that write their summary line.
constexpr int kSummaryLineLoads = 20;

// Process-wide: the count of loads that asked to write a summary line.
std::atomic<int> summaryLinesAsked{0};

constexpr MessageStringField kStringFields[] = {
    {&PstMessage::transportHeaders, kPropertyTransportHeaders},
    {&PstMessage::subject, kPropertySubject},
    {&PstMessage::messageClass, kPropertyMessageClass},
    {&PstMessage::senderName, kPropertySenderName},
    {&PstMessage::senderAddressType, kPropertySenderAddressType},
    {&PstMessage::senderEmailAddress, kPropertySenderAddress},
    {&PstMessage::senderSmtpAddress, kPropertySenderSmtpAddress},
    {&PstMessage::sentRepresentingName, kPropertySentRepresentingName},
    {&PstMessage::sentRepresentingAddressType, kPropertySentRepresentingAddressType},
    {&PstMessage::sentRepresentingEmailAddress, kPropertySentRepresentingEmailAddress},
    {&PstMessage::sentRepresentingSmtpAddress, kPropertySentRepresentingSmtpAddress},
    {&PstMessage::displayTo, kPropertyDisplayTo},
    {&PstMessage::displayCc, kPropertyDisplayCc},
    {&PstMessage::displayBcc, kPropertyDisplayBcc},
    {&PstMessage::internetMessageId, kPropertyInternetMessageId},
    {&PstMessage::inReplyTo, kPropertyInReplyTo},
    {&PstMessage::references, kPropertyInternetReferences},
    {&PstMessage::conversationTopic, kPropertyConversationTopic},
};

}  // namespace

std::span<const MessageStringField> MessageStringFields() { return kStringFields; }

void MarkLostBody(PstMessage& message, uint32_t storedSize) {
  uint64_t attachmentBytes = 0;
  for (const PwxAttachment& attachment : message.attachments) attachmentBytes += attachment.data.size();
  if (message.fromVirtualFolder || attachmentBytes + kBodySlackBytes < storedSize)
    message.recoveryFlags |= kDamageBodyLost;
}

void WriteLoadSummary(const PstMessage& message, int32_t recipientRows) {
  if (summaryLinesAsked.fetch_add(1) >= kSummaryLineLoads) return;
  char text[320];
  std::snprintf(text, sizeof(text),
                "folder=%d msg=%d hdr=%zu subj=%zu html=%zu text=%zu recip_rows=%d "
                "recip_kept=%zu att=%zu flags=%s dates=%d%d%d",
                message.folderIndex, message.messageIndex, message.transportHeaders.size(),
                message.subject.size(), message.htmlBody.size(), message.textBody.size(),
                recipientRows, message.recipients.size(), message.attachments.size(),
                message.hasMessageFlags ? "y" : "n", message.submitTime != 0 ? 1 : 0,
                message.deliveryTime != 0 ? 1 : 0, message.creationTime != 0 ? 1 : 0);
  PstLog("nolk_source", text);
}

}  // namespace brantic
