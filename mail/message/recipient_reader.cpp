/*
 * Reads a message's recipient table through the libpff entry points, with every call going through
 * `calls`. It fetches the table item, takes its record-set count, and then reads each row property
 * by property. Rows with no name or address are skipped before any further reads. With
 * dropDuplicates, a set of keys built by DuplicateKey filters out repeats. The table item is freed
 * on each return path once it has been obtained.
 */
#include "mail/message/recipient_reader.h"

#include <set>
#include <string>

#include "mail/pff/message_property_ids.h"
#include "mail/pff/record_set_values.h"
#include "platform/text.h"

namespace brantic {
namespace {

bool HasRecipientReaders(const LibpffApi& api) {
  return api.libpff_message_get_recipients != nullptr &&
         api.libpff_item_get_number_of_record_sets != nullptr &&
         api.libpff_item_get_entry_value_utf8_string_size != nullptr &&
         api.libpff_item_get_entry_value_utf8_string != nullptr;
}

// The duplicate key of a row: its type, its texts without ASCII case and its record key,
// NUL-separated.
std::string DuplicateKey(const PstRecipient& row, const std::string& recordKey) {
  std::string key = std::to_string(static_cast<uint32_t>(row.recipientType));
  for (const std::string* text :
       {&row.addressType, &row.emailAddress, &row.smtpAddress, &row.name}) {
    key += '\0';
    key += platform::AsciiLower(*text);
  }
  key += '\0';
  key += recordKey;
  return key;
}

}  // namespace

int32_t ReadRecipients(GuardedPffCalls& calls, LibpffItem* message,
                       std::vector<PstRecipient>& recipients, bool dropDuplicates,
                       uint64_t mailboxFileSize, bool withDisplayName) {
  const LibpffApi& api = GetLibpffApi();
  if (!HasRecipientReaders(api)) return 0;
  LibpffItem* table = nullptr;
  if (!calls.Call(api.libpff_message_get_recipients, message, &table) || table == nullptr)
    return 0;
  int rowCount = 0;
  // A negative count is treated like a failed call.
  if (!calls.Call(api.libpff_item_get_number_of_record_sets, table, &rowCount) || rowCount < 0) {
    calls.FreeItem(table);
    return 0;
  }
  std::set<std::string> seenKeys;
  // The loop stops once `calls` reports damage, yet the full rowCount is still returned.
  for (int row = 0; row < rowCount && !calls.damaged(); ++row) {
    PstRecipient recipient;
    recipient.name = ReadRecordSetString(calls, table, row, kPropertyDisplayName, mailboxFileSize);
    recipient.addressType =
        ReadRecordSetString(calls, table, row, kPropertyAddressType, mailboxFileSize);
    recipient.emailAddress =
        ReadRecordSetString(calls, table, row, kPropertyEmailAddress, mailboxFileSize);
    recipient.smtpAddress =
        ReadRecordSetString(calls, table, row, kPropertySmtpAddress, mailboxFileSize);
    uint32_t type = 0;
    if (ReadRecordSetInteger(calls, table, row, kPropertyRecipientType, &type))
      recipient.recipientType = static_cast<int32_t>(type);
    if (recipient.name.empty() && recipient.emailAddress.empty() && recipient.smtpAddress.empty())
      continue;
    if (withDisplayName) {
      recipient.displayName =
          ReadRecordSetString(calls, table, row, kPropertyRecipientDisplayName, mailboxFileSize);
    }
    if (dropDuplicates) {
      const std::string recordKey =
          ReadRecordSetBinary(calls, table, row, kPropertyRecordKey, mailboxFileSize);
      // The display name read above is not part of the key.
      if (!seenKeys.insert(DuplicateKey(recipient, recordKey)).second) continue;
    }
    recipients.push_back(std::move(recipient));
  }
  calls.FreeItem(table);
  return rowCount;
}

}  // namespace brantic
