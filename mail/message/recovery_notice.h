// The damage flags in words: the notice sentences, the notice block appended to the bodies
// of a damaged message, and the marking of such a message.
#pragma once

#include <cstdint>
#include <string>

#include "mail/message/pst_message.h"

namespace brantic {

// The sentences of the set bits that have one, in notice order, joined by line feeds.
std::string DescribeRecoveryFlags(uint32_t flags);

// The notice as an HTML block or as plain text with CR LF line ends; empty when no bit with a
// sentence is set.
std::string BuildRecoveryNotice(uint32_t flags, bool html);

// When recoveryFlags marks the message damaged (kDamageMask): puts "[partial] " in front of
// the subject once and appends the notice to the bodies it has (the plain notice to the text
// body also when there is no HTML body).
void MarkRecoveredMessage(PstMessage& message);

}  // namespace brantic
