// Reading a message's recipient table into PstRecipient rows.
#pragma once

#include <cstdint>
#include <vector>

#include "mail/message/pst_message.h"
#include "mail/pff/guarded_pff_calls.h"

namespace brantic {

// Appends the rows of the message's recipient table that carry a name or an address, in
// table order; with dropDuplicates, a row equal to an earlier one (type, address type,
// addresses and name compared without ASCII case, and the record key) is dropped too.
// Returns the number of rows in the table, kept or not; 0 when there is none or it cannot
// be read. Every library call runs under `calls`. With withDisplayName each row's recipient
// display name property is read too.
int32_t ReadRecipients(GuardedPffCalls& calls, LibpffItem* message,
                       std::vector<PstRecipient>& recipients, bool dropDuplicates,
                       uint64_t mailboxFileSize, bool withDisplayName = false);

}  // namespace brantic
