// Reading a manifest message through the PST library: every call under the walk's guard.
#pragma once

#include <cstdint>

#include "mail/conversion/left_out_items.h"
#include "mail/conversion/manifest_message.h"
#include "mail/pff/libpff_api.h"

class GuardedPffCalls;

namespace brantic {

// The message's fields, bodies and attachments; attached messages are read as messages up to
// kMaxManifestNesting levels. Attachment data go to files of `files` as they are read; the
// attachments left out for want of data are counted in `leftOut`.
ManifestMessage ReadLibraryManifestMessage(GuardedPffCalls& calls, LibpffItem* message,
                                           std::uint64_t mailboxFileSize, ManifestFiles& files,
                                           LeftOutItems& leftOut);

}  // namespace brantic
