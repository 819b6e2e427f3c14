// Reading address headers (From, To, Cc and the like) into mailbox records: groups,
// comments, quoted names, source routes and the writer's wrapped non-SMTP addresses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/mime/mail_address.h"

namespace brantic {

// The mailboxes of a header value; items with neither name nor address are dropped.
std::vector<EmlAddress> ParseAddressList(std::string_view value);
// The trimmed, non-empty items of a header value, split at "," and ";" outside quotes,
// comments and angle brackets; a group name before ":" is dropped.
std::vector<std::string> SplitAddressList(std::string_view value);
// One item as a record: display name decoded to UTF-8, address without angle brackets.
EmlAddress ParseAddress(std::string_view text);
// The inner text of a quoted string with its escapes resolved; anything else unchanged.
std::string UnquoteString(std::string_view text);

}  // namespace brantic
