// Reads the properties of many message nodes one after another in room kept between them, so
// that a list of rows costs no allocation per message once the room has grown.
#pragma once

#include <optional>

#include "mail/ndb/message_object.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/property_context.h"

namespace ndb {

// One per reading thread.
class MessageRowReader {
 public:
  explicit MessageRowReader(const NdbFile& file) : file_(file) {}
  ~MessageRowReader();
  MessageRowReader(const MessageRowReader&) = delete;
  MessageRowReader& operator=(const MessageRowReader&) = delete;

  // The properties of a message node, valid until the next call; raises FormatError as
  // PropertyContext does.
  const PropertyContext& Properties(const NodeEntry& node);
  // The row fields of the message Properties read last, in room kept between messages: the
  // caller may take their strings over by swapping, the next message's then filling what
  // it swapped in. Raises FormatError as RowFieldsOf does.
  MessageRowFields& RowFields();

 private:
  void Recycle();

  const NdbFile& file_;
  PropertyContextRoom room_;
  std::optional<PropertyContext> current_;
  MessageRowFields fields_;
};

}  // namespace ndb
