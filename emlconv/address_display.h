// The mailboxes of a raw address header (From, To, Cc) as the page shows them, group
// members listed with their group marked.
#pragma once

#include <string_view>
#include <vector>

#include "emlconv/mime_message.h"

namespace quillfen {

// Splits the unfolded value at commas outside quotes, comments and angle brackets. A group
// ("Team: a@x, b@y;") gives its members, the first carrying the group's name and the last
// marked as its end; an empty group gives an item with neither name nor address that carries
// the group's name and marks its end. A mailbox without angle brackets takes its name from a
// trailing comment; an address written after a mailbox's closing angle bracket is a mailbox
// of its own.
// Names are unquoted, their encoded words left for FormatMailbox; addresses keep their
// quoted local parts. Items with neither name nor address (a comment alone) are left out, and
// so is text without an address between a group's end and the next comma.
std::vector<Mailbox> ParseDisplayMailboxes(std::string_view value);

// The raw value as written with its encoded words decoded (DecodeHeaderWords) and its
// bidirectional controls dropped; a run of encoded words outside quotes whose text would
// split the list or read as an address is shown by brantic::ShownDisplayName.
std::string DecodeAddressHeaderWords(std::string_view value);

}  // namespace quillfen
