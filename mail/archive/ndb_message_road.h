// Message rows and attachments read through the node database, handed out in the form the
// libpff road gives them, so either road yields the same export.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mail/archive/pst_message_info.h"
#include "mail/export/pwx_attachment.h"
#include "mail/ndb/message_object.h"

// The libpff item type of an e-mail class (11 or 12), 0 for other classes.
uint8_t NdbMailItemType(const ndb::MessageRowFields& fields);

// Fills the row fields FillMessageInfo reads from a message (not the position fields, the
// identifiers or the attachment count).
void FillRowFromNdb(const ndb::MessageRowFields& fields, brantic::PstMessageInfo& row);

// Hands the sink the attachments ReadAttachments would, one at a time as each is read: data
// attachments with bytes (those without bytes left out; data above `streamAbove` bytes
// handed over piece by piece through `readPieces`) and a passed-over record for each attached
// message. False, with nothing handed over, when an attached message is met and
// `embeddedAsItems` is false (the libpff road then exports it). Raises ndb::FormatError or
// ndb::UnsupportedValue when the message cannot be read here; `handedOver` then counts the
// records the sink already had.
bool HandOverNdbAttachments(const ndb::MessageObject& message, bool embeddedAsItems, uint64_t streamAbove,
                            const PstAttachmentSink& sink, std::size_t& handedOver);
