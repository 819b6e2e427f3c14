// Reading a manifest message through the node database reader.
#pragma once

#include <cstdint>
#include <optional>

#include "mail/conversion/left_out_items.h"
#include "mail/conversion/manifest_message.h"
#include "mail/ndb/message_object.h"

namespace brantic {

// Like ReadLibraryManifestMessage, over the node database. Raises ndb::FormatError when the
// message's data are damaged, ndb::UnsupportedValue when the message cannot be read here (the
// caller then reads it through the library).
ManifestMessage ReadNdbManifestMessage(const ndb::MessageObject& message, ManifestFiles& files,
                                       LeftOutItems& leftOut, std::optional<std::uint16_t> categoriesProperty);

}  // namespace brantic
