// The library road's counterpart of ndb::MessageObject::ShownBodies: a message with only an
// RTF body shows the HTML or text that body holds.
#pragma once

#include <cstdint>
#include <string>

#include "mail/pff/guarded_pff_calls.h"

// When `html` and `plainText` are both empty, fills them from the message's compressed RTF
// property; otherwise leaves them as they are.
void ShowRtfOnlyBody(GuardedPffCalls& calls, LibpffItem* message, uint64_t mailboxFileSize,
                     std::string& html, std::string& plainText);
