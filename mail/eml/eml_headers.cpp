/*
 * Builds the RFC 5322 header block of an .eml file from a PST message. The stored transport
 * headers are copied first, minus those describing the stored MIME structure or Mozilla state and
 * minus lines whose name is not a valid field name. The set of copied names then stops
 * AppendFieldHeaders from writing a second Date, From, To, Subject and so on from the message's
 * own fields. The block always ends with MIME-Version and the top part's Content-Type and optional
 * Content-Transfer-Encoding, and every line ends in CRLF.
 */
#include "mail/eml/eml_headers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string_view>
#include <vector>

#include "mail/eml/header_block.h"
#include "mail/eml/mbox_date.h"
#include "mail/export/fnv1a64.h"
#include "mail/mime/byte_text.h"
#include "mail/mime/header_encoding.h"
#include "mail/mime/header_folding.h"
#include "mail/mime/mail_address.h"
#include "mail/mime/mail_date.h"

namespace brantic {
namespace {

// Stored headers that describe the stored MIME structure or a mail client's state.
constexpr std::array<std::string_view, 10> kDroppedHeaders = {
    "mime-version",        "content-type",  "content-transfer-encoding", "content-disposition",
    "content-id",          "content-description", "content-length",      "x-mozilla-status",
    "x-mozilla-status2",   "x-mozilla-keys",
};
// A subject starting with this marker is written from the message's own subject even when a stored
// Subject header exists, so the marker reaches the output.
constexpr std::string_view kPartialSubjectMarker = "[partial] ";

struct AddressLists {
  std::vector<EmlAddress> to;
  std::vector<EmlAddress> cc;
  std::vector<EmlAddress> bcc;
};

AddressLists BuildAddressLists(const PstMessage& message) {
  AddressLists lists;
  for (const PstRecipient& recipient : message.recipients) {
    EmlAddress record = BuildAddress(recipient.name, recipient.addressType, recipient.emailAddress,
                                     recipient.smtpAddress);
    // A recipient with neither a name nor an address adds no entry to any list.
    if (record.address.empty() && record.name.empty()) continue;
    // Any recipient type other than Bcc or Cc, including unknown values, goes to To.
    if (recipient.recipientType == kRecipientBcc) lists.bcc.push_back(std::move(record));
    else if (recipient.recipientType == kRecipientCc) lists.cc.push_back(std::move(record));
    else lists.to.push_back(std::move(record));
  }
  // The display strings are used only when no recipient row gave an entry. A single usable row
  // causes all three display strings to be ignored.
  if (lists.to.empty() && lists.cc.empty() && lists.bcc.empty()) {
    lists.to = SplitDisplayList(message.displayTo);
    lists.cc = SplitDisplayList(message.displayCc);
    lists.bcc = SplitDisplayList(message.displayBcc);
  }
  return lists;
}

EmlAddress BuildFromRecord(const PstMessage& message) {
  // The sender fields are preferred whenever either holds an address. Otherwise the
  // sent-representing fields are used, even if they too are empty, which yields an empty record
  // and so no From line.
  if (!message.senderEmailAddress.empty() || !message.senderSmtpAddress.empty()) {
    return BuildAddress(message.senderName, message.senderAddressType, message.senderEmailAddress,
                        message.senderSmtpAddress);
  }
  return BuildAddress(message.sentRepresentingName, message.sentRepresentingAddressType,
                      message.sentRepresentingEmailAddress, message.sentRepresentingSmtpAddress);
}

bool IsDroppedHeader(std::string_view name) {
  for (const std::string_view dropped : kDroppedHeaders) {
    if (dropped == name) return true;
  }
  return false;
}

void AppendLine(std::string& block, std::string_view line) {
  block += line;
  block += "\r\n";
}

// A field name of RFC 5322: printable ASCII without ":". A stored line with any other name
// would end the header block for most readers and push the MIME headers into the body.
bool IsFieldName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 33 && byte <= 126 && c != ':';
  });
}

// Copies the stored headers that do not describe MIME structure and returns their names.
std::set<std::string> CopyTransportHeaders(const PstMessage& message, std::string& block) {
  std::set<std::string> copied;
  for (const HeaderLine& header : ParseHeaderBlock(message.transportHeaders)) {
    if (IsDroppedHeader(header.name) || !IsFieldName(header.name)) continue;
    copied.insert(header.name);
    const std::string_view text = header.text;
    const std::size_t colon = text.find(':');
    // A blank before the colon, as in "Subject : hi", makes the line be rebuilt through
    // FormatHeader as "Subject: hi".
    const bool blankBeforeColon = colon > 0 && (text[colon - 1] == ' ' || text[colon - 1] == '\t');
    // An unfolded line longer than kMaxHeaderLineBytes is rebuilt through FormatHeader with its
    // value trimmed. A line that already holds a CRLF is already folded and is copied as it
    // stands.
    const bool overlong = text.size() > kMaxHeaderLineBytes && text.find("\r\n") == std::string_view::npos;
    if (header.name == "subject" && message.subject.starts_with(kPartialSubjectMarker)) {
      AppendLine(block, FormatHeader("Subject", EncodeHeaderText(message.subject)));
    } else if (overlong || blankBeforeColon) {
      AppendLine(block, FormatHeader(text.substr(0, colon), TrimWhitespace(text.substr(colon + 1))));
    } else {
      AppendLine(block, text);
    }
  }
  return copied;
}

std::string MessageIdFor(const PstMessage& message, const EmlBuildOptions& options,
                         uint64_t messageHash, EmlBuildStats& stats) {
  const std::string id = TrimWhitespace(message.internetMessageId);
  // An id without angle brackets is wrapped, so "abc@host" becomes "<abc@host>". An id already
  // starting with "<" is kept as stored.
  if (!id.empty()) return id.front() == '<' ? id : "<" + id + ">";
  stats.synthesizedMessageId = true;
  // Without a stored id, one is made from the message hash and the configured domain, so the same
  // hash always gives the same id. stats records that the id was made up.
  return "<nolk-" + FormatHex64(messageHash) + "@" + options.messageIdDomain + ">";
}

// Writes the headers made from the message's fields that the stored headers did not hold.
void AppendFieldHeaders(const PstMessage& message, const EmlBuildOptions& options,
                        uint64_t messageHash, const std::set<std::string>& copied,
                        EmlBuildStats& stats, std::string& block) {
  // The names in copied are lowercase, so every name passed to wanted is lowercase too, which is
  // why To, Cc and Bcc go through LowerAscii.
  const auto wanted = [&](std::string_view name) { return !copied.contains(std::string(name)); };
  const uint64_t time = GetMessageTime(message);
  // A message time of zero means no date is known, and no Date line is written.
  if (wanted("date") && time != 0) AppendLine(block, FormatHeader("Date", FormatMailDate(time)));
  const EmlAddress from = BuildFromRecord(message);
  if (wanted("from") && (!from.name.empty() || !from.address.empty())) {
    AppendLine(block, FormatHeader("From", FormatAddress(from)));
  }
  const AddressLists lists = BuildAddressLists(message);
  const std::pair<std::string_view, const std::vector<EmlAddress>*> addressHeaders[] = {
      {"To", &lists.to}, {"Cc", &lists.cc}, {"Bcc", &lists.bcc}};
  for (const auto& [name, list] : addressHeaders) {
    if (wanted(LowerAscii(name)) && !list->empty()) {
      AppendLine(block, FormatHeader(name, FormatAddressList(*list)));
    }
  }
  if (wanted("subject") && !message.subject.empty()) {
    AppendLine(block, FormatHeader("Subject", EncodeHeaderText(message.subject)));
  }
  // A Message-ID line is written whenever the stored headers lack one, using a made-up id if
  // needed.
  if (wanted("message-id")) {
    AppendLine(block, FormatHeader("Message-ID", MessageIdFor(message, options, messageHash, stats)));
  }
  if (wanted("in-reply-to") && !message.inReplyTo.empty()) {
    AppendLine(block, FormatHeader("In-Reply-To", TrimWhitespace(message.inReplyTo)));
  }
  if (wanted("references") && !message.references.empty()) {
    AppendLine(block, FormatHeader("References", TrimWhitespace(message.references)));
  }
  if (wanted("thread-topic") && !message.conversationTopic.empty()) {
    AppendLine(block, FormatHeader("Thread-Topic", EncodeHeaderText(message.conversationTopic)));
  }
}

}  // namespace

std::string BuildEmlHeaderBlock(const PstMessage& message, const EmlBuildOptions& options,
                                uint64_t messageHash, const MimePart& top, EmlBuildStats& stats) {
  std::string block;
  if (options.mozillaStatus) {
    // Bit 0 of the message flags marks the message as read. X-Mozilla-Status becomes 0001 when
    // read and 0000 otherwise. Stored X-Mozilla lines are dropped, so these two lines are the only
    // ones in the block.
    const bool read = message.hasMessageFlags && (message.messageFlags & 1) != 0;
    char status[32];
    std::snprintf(status, sizeof status, "X-Mozilla-Status: %04X", read ? 1u : 0u);
    AppendLine(block, status);
    AppendLine(block, "X-Mozilla-Status2: 00000000");
  }
  std::set<std::string> copied;
  // With no stored headers the copied set stays empty, and every header comes from the message's
  // own fields.
  if (!message.transportHeaders.empty()) {
    stats.usedTransportHeaders = true;
    copied = CopyTransportHeaders(message, block);
  }
  AppendFieldHeaders(message, options, messageHash, copied, stats, block);
  AppendLine(block, "MIME-Version: 1.0");
  AppendLine(block, FormatHeader("Content-Type", top.contentType));
  if (!top.transferEncoding.empty()) {
    AppendLine(block, FormatHeader("Content-Transfer-Encoding", top.transferEncoding));
  }
  return block;
}

}  // namespace brantic
