/*
 * Builds the text of an EML message from a message record. The MIME tree comes first: one or two
 * body parts, wrapped in multipart/related when there are inline pictures and in multipart/mixed
 * when there are other attachments. Then the header block is written from the message and the
 * finished top part, followed by a blank line and the top part's body. The message hash feeds both
 * the header block and each multipart level. `stats` is filled along the way and logged as one
 * line at the end.
 */
#include "mail/eml/eml_writer.h"

#include <cstdio>
#include <vector>

#include "mail/eml/eml_headers.h"
#include "mail/export/fnv1a64.h"
#include "mail/log/pst_log.h"
#include "mail/mime/byte_text.h"
#include "mail/mime/line_ends.h"

namespace brantic {
namespace {

constexpr int kAlternativeLevel = 1;
constexpr int kRelatedLevel = 2;
constexpr int kMixedLevel = 3;
constexpr std::size_t kLogTextLength = 159;

MimePart BuildBodyPart(const PstMessage& message, uint64_t messageHash) {
  std::vector<MimePart> bodies;
  // A text/plain part is written when there is plain text, and also when there is no HTML, so a
  // message with no bodies still gets an empty text/plain part. With both bodies, they go into
  // multipart/alternative with plain text first.
  if (!message.textBody.empty() || message.htmlBody.empty()) {
    bodies.push_back(BuildTextPart(message.textBody, "text/plain"));
  }
  if (!message.htmlBody.empty()) bodies.push_back(BuildTextPart(message.htmlBody, "text/html"));
  if (bodies.size() == 1) return std::move(bodies.front());
  return BuildMultipart("alternative", bodies, messageHash, kAlternativeLevel, {});
}

// The content id an inline part is referred to by, without its angle brackets.
std::string BareContentId(const std::string& contentId) {
  // For example, "<a@b>" becomes "a@b". A value without both brackets is returned unchanged.
  if (contentId.size() >= 2 && contentId.front() == '<' && contentId.back() == '>') {
    return contentId.substr(1, contentId.size() - 2);
  }
  return contentId;
}

// Wraps the body part into multipart/related for inline pictures of the HTML body and into
// multipart/mixed for every other attachment.
MimePart BuildMessageTree(const PstMessage& message, const EmlBuildOptions& options,
                          uint64_t messageHash, EmlBuildStats& stats) {
  MimePart top = BuildBodyPart(message, messageHash);
  std::vector<MimePart> related{};
  std::vector<MimePart> mixed{};
  std::size_t index = 0;
  for (const PwxAttachment& attachment : message.attachments) {
    // A record of an attached item that was passed over has no bytes to write.
    if (attachment.isAttachedItem) continue;
    const std::string contentId = TrimWhitespace(attachment.contentId);
    // An inline attachment joins the related part only when there is an HTML body that can refer
    // to it and it has a content id; otherwise it goes into mixed.
    const bool isRelated = attachment.isInline && !message.htmlBody.empty() && !contentId.empty();
    if (options.relatedOnly && !isRelated) continue;
    // The index counts only the parts actually built, so skipped records leave no gaps in it.
    MimePart part = BuildAttachmentPart(attachment, index++);
    if (isRelated) {
      part.contentId = BareContentId(contentId);
      related.push_back(std::move(part));
    } else {
      mixed.push_back(std::move(part));
    }
    ++stats.attachmentCount;
  }
  if (!related.empty()) {
    // The type is taken before `top` is moved into the list. Its parameters are cut off, so
    // "text/html; charset=utf-8" gives "text/html".
    const std::string type = TrimWhitespace(top.contentType.substr(0, top.contentType.find(';')));
    related.insert(related.begin(), std::move(top));
    top = BuildMultipart("related", related, messageHash, kRelatedLevel, type);
  }
  // Mixed wraps whatever `top` has become, so the nesting is mixed, then related, then the body
  // parts.
  if (!mixed.empty()) {
    mixed.insert(mixed.begin(), std::move(top));
    top = BuildMultipart("mixed", mixed, messageHash, kMixedLevel, {});
  }
  return top;
}

void LogBuild(const PstMessage& message, const EmlBuildStats& stats) {
  // snprintf cuts the log line at 159 characters and still ends it with a zero.
  char text[kLogTextLength + 1];
  std::snprintf(text, sizeof text, "f=%d m=%d path=%c rcpt=%zu att=%zu bytes=%zu synthid=%d",
                message.folderIndex, message.messageIndex, stats.usedTransportHeaders ? 'A' : 'B',
                message.recipients.size(), static_cast<std::size_t>(stats.attachmentCount),
                static_cast<std::size_t>(stats.byteCount), stats.synthesizedMessageId ? 1 : 0);
  PstLog("eml_build", text);
}

}  // namespace

uint64_t MessageHash(const PstMessage& message) {
  // The times are written as decimal numbers. The subject is hashed first, and the key is hashed
  // on from that value.
  const std::string key = std::to_string(message.folderIndex) + "/" +
                          std::to_string(message.messageIndex) + "/" +
                          std::to_string(message.deliveryTime) + "/" +
                          std::to_string(message.submitTime);
  return Fnv1a64(key, Fnv1a64(message.subject, kFnv1a64OffsetBasis));
}

bool BuildEml(const PstMessage& message, const EmlBuildOptions& options, std::string& output,
              EmlBuildStats& stats, std::string& errorText) {
  output.clear();
  errorText.clear();
  // Resetting `stats` keeps counts from an earlier call from carrying over.
  stats = EmlBuildStats{};
  const uint64_t messageHash = MessageHash(message);
  // The tree is built before the headers, because the header block takes its MIME headers from the
  // top part.
  const MimePart top = BuildMessageTree(message, options, messageHash, stats);
  output = BuildEmlHeaderBlock(message, options, messageHash, top, stats);
  // This empty line ends the header block.
  output += "\r\n";
  output += top.body;
  // A single verbatim body ends the message with a line end.
  if (IsVerbatim(top)) EnsureTrailingCrLf(output);
  // The length is measured after the trailing CRLF is added, so it matches the final text.
  stats.byteCount = static_cast<uint32_t>(output.size());
  LogBuild(message, stats);
  return true;
}

}  // namespace brantic
