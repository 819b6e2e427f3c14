/*
 * Builds order-independent text keys for a message's recipients and attachments, so equal sets
 * compare equal however they were stored. The recipient key comes from the display-to property
 * split at semicolons. The attachment key reads each attachment's long file name through the
 * guarded library calls. Both lower-case ASCII, drop empty pieces and join the byte-sorted pieces
 * with JoinSorted.
 */
#include "mail/collection/message_keys.h"

#include <algorithm>
#include <vector>

#include "mail/collection/identity_text.h"
#include "mail/mime/byte_text.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"

namespace brantic {
namespace {

std::string JoinSorted(std::vector<std::string> pieces, char separator) {
  // Sorting removes any dependence on read order. Duplicates stay, so "a;a" and "a" give different
  // keys.
  std::sort(pieces.begin(), pieces.end());
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += separator;
    joined += pieces[i];
  }
  return joined;
}

}  // namespace

std::string RecipientKeyOfDisplayTo(std::string_view displayTo) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // The loop runs while start <= size so the piece after the last ';' is seen. A missing ';' gives
  // npos, which min clamps to size, and start = size + 1 ends the loop. "Bob; ;alice" gives
  // "alice;bob"; empty input gives "".
  while (start <= displayTo.size()) {
    const std::size_t end = std::min(displayTo.find(';', start), displayTo.size());
    std::string piece = TrimSpace(displayTo.substr(start, end - start));
    if (!piece.empty()) pieces.push_back(LowerAscii(piece));
    start = end + 1;
  }
  return JoinSorted(std::move(pieces), ';');
}

std::string BuildRecipientKey(GuardedPffCalls& calls, LibpffItem* message, std::uint64_t mailboxFileSize) {
  return RecipientKeyOfDisplayTo(ReadMessageString(calls, message, kPropertyDisplayTo, mailboxFileSize));
}

std::string BuildAttachmentKey(GuardedPffCalls& calls, LibpffItem* message, std::uint64_t mailboxFileSize) {
  const LibpffApi& api = GetLibpffApi();
  // Missing library entry points give an empty key, the same as a message without attachments.
  if (api.libpff_message_get_number_of_attachments == nullptr || api.libpff_message_get_attachment == nullptr) {
    return {};
  }
  int count = 0;
  if (!calls.Call(api.libpff_message_get_number_of_attachments, message, &count) || count <= 0) return {};
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    PffItem attachment(calls);
    // An attachment that cannot be opened adds nothing, so the key lists only the ones that could
    // be read.
    if (!calls.Call(api.libpff_message_get_attachment, message, i, attachment.out()) || !attachment) continue;
    std::string name = ReadMessageString(calls, attachment.get(), kPropertyAttachLongFileName, mailboxFileSize);
    if (!name.empty()) names.push_back(LowerAscii(name));
  }
  return JoinSorted(std::move(names), '|');
}

}  // namespace brantic
