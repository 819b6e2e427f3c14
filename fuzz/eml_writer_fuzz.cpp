// libFuzzer target for the EML writer: BuildEml over message records made of the input's
// bytes (fields, recipients, attachments). Without stored transport headers every line of
// the written message must end in CRLF and keep within 998 bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/eml/eml_writer.h"

namespace {

// Strings of up to 300 bytes.
std::string Text(FuzzedDataProvider& input) { return input.ConsumeRandomLengthString(300); }

brantic::PstMessage MakeMessage(FuzzedDataProvider& input) {
  brantic::PstMessage message;
  // Set only half the time, because once the writer uses stored headers the line checks below are
  // skipped.
  if (input.ConsumeBool()) message.transportHeaders = Text(input);
  message.subject = Text(input);
  message.senderName = Text(input);
  // Either exactly "SMTP" or arbitrary text.
  message.senderAddressType = input.ConsumeBool() ? "SMTP" : Text(input);
  message.senderEmailAddress = Text(input);
  message.senderSmtpAddress = Text(input);
  message.sentRepresentingName = Text(input);
  message.sentRepresentingEmailAddress = Text(input);
  message.displayTo = Text(input);
  message.displayCc = Text(input);
  message.internetMessageId = Text(input);
  message.inReplyTo = Text(input);
  message.references = Text(input);
  // Any 64-bit value, so extreme times reach the date formatting.
  message.submitTime = input.ConsumeIntegral<std::uint64_t>();
  message.deliveryTime = input.ConsumeIntegral<std::uint64_t>();
  message.htmlBody = Text(input);
  message.textBody = Text(input);
  const int recipients = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < recipients; ++i) {
    brantic::PstRecipient recipient;
    recipient.name = Text(input);
    recipient.addressType = input.ConsumeBool() ? "EX" : "SMTP";
    recipient.emailAddress = Text(input);
    recipient.smtpAddress = Text(input);
    recipient.recipientType = input.ConsumeIntegralInRange(0, 4);
    message.recipients.push_back(std::move(recipient));
  }
  const int attachments = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < attachments; ++i) {
    brantic::PwxAttachment attachment;
    attachment.fileName = Text(input);
    attachment.mimeType = Text(input);
    attachment.contentId = Text(input);
    // Inline exactly when a content id was produced.
    attachment.isInline = !attachment.contentId.empty();
    attachment.isAttachedItem = input.ConsumeBool();
    attachment.data = Text(input);
    message.attachments.push_back(std::move(attachment));
  }
  return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  brantic::EmlBuildOptions options;
  options.mozillaStatus = input.ConsumeBool();
  options.relatedOnly = input.ConsumeBool();
  options.messageIdDomain = input.ConsumeRandomLengthString(40);
  const brantic::PstMessage message = MakeMessage(input);
  std::string output;
  brantic::EmlBuildStats stats;
  std::string error;
  // The writer must succeed on every record.
  if (!brantic::BuildEml(message, options, output, stats, error)) __builtin_trap();
  if (stats.usedTransportHeaders) return 0;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    // A CR without an LF, or an LF without a CR, traps.
    if (output[i] == '\r' && (i + 1 >= output.size() || output[i + 1] != '\n')) __builtin_trap();
    if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) __builtin_trap();
    if (output[i] == '\n') lineStart = i + 1;
    // The LF resets lineStart before this check, so it counts 0 while the CR counts. A 998-byte
    // line reaches 999 at its CR and passes; one byte more traps.
    if (i + 1 - lineStart > 998 + 1) __builtin_trap();  // 998 bytes and the CR
  }
  return 0;
}
