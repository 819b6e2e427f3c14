// Reads the properties of many message nodes one after another in room kept between them, so
// that a list of rows costs no allocation per message once the room has grown.
#pragma once

#include <optional>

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

 private:
  void Recycle();

  const NdbFile& file_;
  PropertyContextRoom room_;
  std::optional<PropertyContext> current_;
};

}  // namespace ndb
