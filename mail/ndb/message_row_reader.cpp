// Property contexts read one after another in kept room.
#include "mail/ndb/message_row_reader.h"

namespace ndb {

MessageRowReader::~MessageRowReader() = default;

void MessageRowReader::Recycle() {
  if (!current_) return;
  std::move(*current_).Recycle(room_);
  current_.reset();
}

const PropertyContext& MessageRowReader::Properties(const NodeEntry& node) {
  Recycle();
  return current_.emplace(file_, node, room_);
}

MessageRowFields& MessageRowReader::RowFields() {
  if (!current_) throw FormatError("no message read");
  ReadRowFields(*current_, fields_);
  return fields_;
}

}  // namespace ndb
