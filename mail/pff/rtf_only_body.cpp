/*
 * Gives a message that has neither an HTML nor a text body the bodies converted from its
 * compressed RTF property, which is read from record set 0 as raw binary.
 */
#include "mail/pff/rtf_only_body.h"

#include <utility>

#include "mail/pff/message_property_ids.h"
#include "mail/pff/record_set_values.h"
#include "mail/rtf/rtf_body.h"

void ShowRtfOnlyBody(GuardedPffCalls& calls, LibpffItem* message, uint64_t mailboxFileSize,
                     std::string& html, std::string& plainText) {
  // Any existing body wins; RTF is never read over it.
  if (!html.empty() || !plainText.empty()) return;
  brantic::RtfBody rtf = brantic::BodyFromCompressedRtf(
      ReadRecordSetBinary(calls, message, 0, brantic::kPropertyRtfCompressed, mailboxFileSize));
  html = std::move(rtf.html);
  plainText = std::move(rtf.text);
}
