// The compact keys of a message's recipients and attachments that the collection records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

namespace brantic {

// A display-to text split at ";", each piece trimmed, ASCII lower-cased, empty ones dropped,
// sorted by bytes and joined with ";".
std::string RecipientKeyOfDisplayTo(std::string_view displayTo);
std::string BuildRecipientKey(GuardedPffCalls& calls, LibpffItem* message, std::uint64_t mailboxFileSize);
// The attachments' long file names, ASCII lower-cased, sorted by bytes and joined with "|";
// nameless attachments add nothing. Empty without attachments.
std::string BuildAttachmentKey(GuardedPffCalls& calls, LibpffItem* message, std::uint64_t mailboxFileSize);

}  // namespace brantic
