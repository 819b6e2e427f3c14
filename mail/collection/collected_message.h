// One e-mail item of a mailbox as the collection reads it: where it lies and the parts that
// make up its identity.
#pragma once

#include <cstdint>
#include <string>

namespace brantic {

struct CollectedMessage {
  std::wstring folderPath;  // below the start folder, joined with backslashes; empty for its own items
  std::int32_t messageIndex = 0;  // among all items of its folder
  std::int32_t sequence = 0;      // running number within one collection
  std::string subject;            // without the store's subject marker
  std::string senderEmail;
  std::string recipientKey;   // display-to pieces, trimmed, lower-cased, sorted, joined with ";"
  std::string attachmentKey;  // attachment long names, lower-cased, sorted, joined with "|"
  std::uint64_t bodyHash = 0;
  std::uint64_t deliveryTime = 0;  // FILETIME; the submit time when there is no delivery time
  std::uint64_t messageSize = 0;
  std::string subjectCopy;
  std::string sender;    // the address, else the name
  std::string dateText;  // deliveryTime as ISO 8601 UTC; empty when unknown
};

}  // namespace brantic
