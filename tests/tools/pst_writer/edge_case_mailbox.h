// A small described mailbox that reaches the writer's edge cases: nested and empty folders,
// names in many scripts, every body kind, inline, nameless and very large attachments, a
// message with more attachments than one subnode block lists,
// attached messages with attachments of their own, an appointment, a value too large for
// the heap and a folder whose tables outgrow one heap item.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/pst_writer/mail_model.h"

namespace pstwriter::testing {

// The contents of the top of the folders.
MailFolder EdgeCaseMailbox();

// Bytes of a recognisable pattern.
Bytes PatternBytes(size_t size, uint8_t salt);

// The messages of the folder at `path` (folder names from the top down); null when missing.
const MailFolder* FindFolder(const MailFolder& top, const std::vector<std::string>& path);

}  // namespace pstwriter::testing
