// A message's node contents: its property context and the subnodes that hold its recipient
// table, attachment table, attachments and attached messages.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pst_writer/mail_model.h"
#include "tools/pst_writer/ndb_writer.h"
#include "tools/pst_writer/property.h"

namespace pstwriter {

// Property identifiers that the name-to-id map of every store written here assigns.
constexpr uint16_t kAppointmentStartProperty = 0x8000;
constexpr uint16_t kAppointmentEndProperty = 0x8001;
constexpr uint16_t kCategoriesProperty = 0x8002;  // the public "Keywords" string name

struct WrittenMessage {
  uint64_t dataBid = 0;
  uint64_t subnodeBid = 0;
  std::vector<Property> summary;  // the folder contents table's cells for this message
};

WrittenMessage WriteMessageNode(NdbWriter& ndb, const MailMessage& message);

// The columns of a folder's contents table, matching WrittenMessage::summary.
std::vector<struct TableColumn> ContentsTableColumns();
std::vector<struct TableColumn> RecipientTableColumns();
std::vector<struct TableColumn> AttachmentTableColumns();

}  // namespace pstwriter
