// Property contexts and table contexts: the LTP structures that hold every object's properties.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/pst_writer/ndb_writer.h"
#include "tools/pst_writer/property.h"

namespace pstwriter {

// The subnodes a node collects while its contents are built: large values, tables, attachments.
class SubnodeList {
 public:
  uint32_t NextValueNid() { return (nextValueIndex_++ << 5) | 0x1F; }
  void Add(const SubnodeEntry& entry) { entries_.push_back(entry); }
  std::vector<SubnodeEntry>& entries() { return entries_; }

 private:
  uint32_t nextValueIndex_ = 0x400;
  std::vector<SubnodeEntry> entries_;
};

// The heap pages of a property context; values too large for the heap go to new subnodes.
std::vector<Bytes> BuildPropertyContext(NdbWriter& ndb, const std::vector<Property>& properties,
                                        SubnodeList& subnodes);

struct TableColumn {
  uint16_t id = 0;
  uint16_t type = 0;
};

struct TableRow {
  uint32_t rowId = 0;
  std::vector<Property> cells;  // matched to the columns by identifier; missing cells stay empty
};

// The heap pages of a table context; the row identifier and row version columns are added.
std::vector<Bytes> BuildTableContext(NdbWriter& ndb, std::vector<TableColumn> columns,
                                     const std::vector<TableRow>& rows, SubnodeList& subnodes);
// The same with the rows made one at a time by `rowAt` (0 to rowCount - 1), so they are never
// held all at once.
std::vector<Bytes> BuildTableContext(NdbWriter& ndb, std::vector<TableColumn> columns, size_t rowCount,
                                     const std::function<TableRow(size_t)>& rowAt, SubnodeList& subnodes);
// The same written to the file as it is built, with its heap pages and rows kept in `spill`
// rather than in memory until then; returns the table's data identifier.
uint64_t WriteTableContext(NdbWriter& ndb, std::vector<TableColumn> columns, size_t rowCount,
                           const std::function<TableRow(size_t)>& rowAt, SubnodeList& subnodes,
                           WorkFile& spill);

}  // namespace pstwriter
