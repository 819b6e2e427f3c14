// Address lists and message-id lists rebuilt into a form the MIME library accepts, and the
// placeholder sender that stands in for an unusable address.
#pragma once

#include <string>
#include <string_view>

namespace quillfen {

// The sender address written where a message has no usable one; the header texts never
// show it. It lies in the reserved .invalid top-level domain.
inline constexpr std::string_view kPlaceholderSenderAddress = "unknown-sender@quillfen.invalid";

// 1 to 320 bytes, an "@" that is neither first nor last; the domain after it and the local
// part before it made of letters, digits and "!#$%&'*+-./=?^_`{|}~", or the local part a
// quoted string of printable ASCII.
bool IsValidAddress(std::string_view address);

// A display name as written in a rebuilt address: outer quotes removed; an encoded word and
// a plain name (letters, digits, blanks and "!#$%&*+-./_") unchanged; anything else one
// UTF-8 B encoded word.
std::string EncodeDisplayName(std::string_view name);

// Each mailbox the page would show (groups, comments and quotes read as for display) as
// "name <address>" or "<address>"; an unusable address moves into the name and the
// placeholder takes its place. With keepGroups a group's members stay inside "name: ...;".
// anyValid is set when an item held a valid address (the caller clears it first). Empty only
// when the list holds no item.
std::string RepairAddressList(std::string_view list, bool& anyValid, bool keepGroups = false);

// One or more "<id>" items, each id made of address bytes with exactly one "@".
bool IsValidMsgIdList(std::string_view value);

}  // namespace quillfen
