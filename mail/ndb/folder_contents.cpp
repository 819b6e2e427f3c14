// Reading a folder's contents table row by row.
#include "mail/ndb/folder_contents.h"

#include <algorithm>

#include "mail/ndb/property_types.h"
#include "mail/ndb/table_context.h"

namespace ndb {
namespace {

constexpr uint32_t kNodeTypeContentsTable = 0x0E;

// A cell's string, empty when it cannot be read.
std::string StringOrEmpty(const TableContext& table, size_t row, uint16_t propertyId) {
  try {
    return table.String(row, propertyId).value_or(std::string());
  } catch (const FormatError&) {
  } catch (const UnsupportedValue&) {
  }
  return std::string();
}

uint64_t TimeOrZero(const TableContext& table, size_t row, uint16_t propertyId) {
  try {
    return table.Integer64(row, propertyId).value_or(0);
  } catch (const FormatError&) {
  }
  return 0;
}

}  // namespace

FolderContents::FolderContents(const NdbFile& file, uint32_t folderNid) : file_(file) {
  const NodeEntry* node = file.FindNode((folderNid & ~uint32_t{0x1F}) | kNodeTypeContentsTable);
  if (!node) return;
  try {
    table_ = std::make_unique<TableContext>(file, node->dataBid, node->subnodeBid);
  } catch (const FormatError&) {
    return;
  }
  rowByNid_.reserve(table_->RowCount());
  for (size_t row = 0; row < table_->RowCount(); ++row) {
    rowByNid_.emplace_back(table_->RowIds()[row], static_cast<uint32_t>(row));
  }
  std::sort(rowByNid_.begin(), rowByNid_.end());
}

FolderContents::~FolderContents() = default;

ContentsRow FolderContents::RowAt(size_t row) const {
  ContentsRow read;
  read.nid = table_->RowIds()[row];
  read.messageClass = StringOrEmpty(*table_, row, kPropertyMessageClass);
  read.subject = StringOrEmpty(*table_, row, kPropertySubject);
  read.deliveryTime = TimeOrZero(*table_, row, kPropertyDeliveryTime);
  if (read.deliveryTime == 0) read.deliveryTime = TimeOrZero(*table_, row, kPropertyClientSubmitTime);
  return read;
}

std::optional<ContentsRow> FolderContents::Find(uint32_t nid) const {
  const auto found = std::lower_bound(rowByNid_.begin(), rowByNid_.end(), std::make_pair(nid, uint32_t{0}));
  if (found == rowByNid_.end() || found->first != nid) return std::nullopt;
  return RowAt(found->second);
}

std::vector<ContentsRow> FolderContents::Lost() const {
  std::vector<ContentsRow> lost;
  if (!table_) return lost;
  for (size_t row = 0; row < table_->RowCount(); ++row) {
    const uint32_t nid = table_->RowIds()[row];
    if (file_.NodeLost(nid) && !file_.FindNode(nid)) lost.push_back(RowAt(row));
  }
  return lost;
}

std::vector<ContentsRow> LostMessagesOf(const NdbFile& file, uint32_t folderNid) {
  if (file.LostNodeRanges().empty()) return {};
  return FolderContents(file, folderNid).Lost();
}

std::vector<const NodeEntry*> MessagesOfLostFolders(const NdbFile& file) {
  std::vector<const NodeEntry*> orphans;
  if (file.LostNodeRanges().empty()) return orphans;
  for (const NodeEntry& node : file.Nodes()) {
    const bool message = NodeType(node.nid) == kNodeTypeNormalMessage;
    if (message && file.NodeLost(node.parentNid) && !file.FindNode(node.parentNid)) orphans.push_back(&node);
  }
  return orphans;
}

}  // namespace ndb
