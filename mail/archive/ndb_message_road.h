// Message rows and attachments read through the node database, handed out in the form the
// libpff road gives them, so either road yields the same export.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "mail/archive/pst_message_info.h"
#include "mail/export/pwx_attachment.h"
#include "mail/ndb/message_object.h"

// The libpff item type of an e-mail class (11 or 12), 0 for other classes.
uint8_t NdbMailItemType(const ndb::MessageRowFields& fields);

// Fills the row fields FillMessageInfo reads from a message (not the position fields, the
// identifiers or the attachment count). The row's texts are swapped with those of `fields`,
// which is left holding the row's former ones.
void FillRowFromNdb(ndb::MessageRowFields& fields, brantic::PstMessageInfo& row);

// Turns an attached message into the record that stands for it (an ".eml" attachment); false
// when it cannot. Raises ndb::FormatError or ndb::UnsupportedValue when the message cannot be
// read here.
using NdbAttachedMessageExport =
    std::function<bool(const ndb::MessageObject& attached, brantic::PwxAttachment& record)>;

// Hands the sink the attachments ReadAttachments would, one at a time as each is read: data
// attachments with bytes (those without bytes left out; data above `streamAbove` bytes
// handed over piece by piece through `readPieces`), and for each attached message a
// passed-over record, or when `embeddedAsItems` is false what `exportAttached` makes of it
// (a passed-over record when it fails). False, with nothing handed over, when an attached
// message is met, `embeddedAsItems` is false and there is no `exportAttached` (the libpff road
// then exports it). Raises ndb::FormatError or ndb::UnsupportedValue when the message cannot
// be read here; `handedOver` then counts the records the sink already had. Data held whole
// are read into strings from `buffers` when given.
bool HandOverNdbAttachments(const ndb::MessageObject& message, bool embeddedAsItems, uint64_t streamAbove,
                            const PstAttachmentSink& sink, std::size_t& handedOver,
                            const NdbAttachedMessageExport& exportAttached = {},
                            const PstAttachmentBuffers& buffers = {});
