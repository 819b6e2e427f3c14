// A table context: column descriptors, the row index and the row matrix of a node's heap,
// with cell values read through the heap or the node's subnodes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mail/ndb/ndb_file.h"
#include "mail/ndb/node_values.h"
#include "mail/ndb/property_context.h"

namespace ndb {

struct TableColumn {
  uint16_t id = 0;
  uint16_t type = 0;
  uint16_t offset = 0;  // of the cell in a row
  uint8_t size = 0;     // of the cell
  uint8_t bit = 0;      // of the cell in the row's existence bitmap
};

class TableContext {
 public:
  // Whole: the heap, the row index and the row matrix are read and checked with the table.
  // OnDemand, for a table read for a few rows: each block of the heap and of the row matrix is
  // read when first needed and the row index only by RowsWithIdsIn, so RowIds() is empty and
  // RowCount() what the matrix has room for; such a table is not to be read from several
  // threads at once.
  enum class RowMatrix { kWhole, kOnDemand };
  // The table of a node or a subnode; raises FormatError when its data are not a table
  // context or its columns, index or rows do not fit. Its 8-bit strings are read in `codePage`.
  TableContext(const NdbFile& file, uint64_t dataBid, uint64_t subnodeBid,
               unsigned codePage = kStoreCodePage, RowMatrix rowMatrix = RowMatrix::kWhole);

  const std::vector<TableColumn>& Columns() const { return columns_; }
  size_t RowCount() const { return rowCount_; }
  // The row ids the row index lists (each once), in row order.
  const std::vector<uint32_t>& RowIds() const { return rowIds_; }

  // The rows whose ids lie in one of `ranges` ([first, last], ordered and apart), as row id and
  // row, reading only the parts of the row index that list them.
  std::vector<std::pair<uint32_t, size_t>> RowsWithIdsIn(std::span<const NdbFile::LostNodeRange> ranges) const;

  // Each cell reader gives nullopt when the column is absent, of another type or the cell
  // empty, and raises FormatError when the value cannot be read; `row` < RowCount().
  std::optional<uint32_t> Integer32(size_t row, uint16_t propertyId) const;
  // An 8-byte integer or time.
  std::optional<uint64_t> Integer64(size_t row, uint16_t propertyId) const;
  std::optional<std::string> String(size_t row, uint16_t propertyId) const;

 private:
  // The fixed part of a cell: its bytes in the row, or nothing when the cell is empty.
  std::optional<std::span<const uint8_t>> Cell(size_t row, const TableColumn& column) const;
  const TableColumn* FindColumn(uint16_t propertyId) const;
  std::span<const uint8_t> Row(size_t row) const;
  void LoadRows(uint32_t rowsHnid, uint32_t rowIndexHid);
  void LoadRowsOnDemand(uint32_t rowsHnid);
  size_t IndexDataSize() const;
  // The bytes of rows one block of the row matrix holds.
  size_t RowBlockCapacity() const;
  // The block of the row matrix that holds `row`, read now when the matrix is read on demand.
  const Bytes& RowBlock(size_t row) const;

  const NdbFile& file_;
  HeapOnNode heap_;
  SubnodeIndex subnodes_;
  std::vector<TableColumn> columns_;
  size_t rowSize_ = 0;
  size_t bitmapOffset_ = 0;
  size_t rowCount_ = 0;
  size_t rowsPerBlock_ = 0;
  // The row matrix as stored; on demand, its blocks not yet read are empty.
  mutable std::vector<Bytes> rowBlocks_;
  std::vector<BlockEntry> rowLeaves_;  // on demand: the blocks of the row matrix
  bool onDemand_ = false;
  uint32_t rowIndexHid_ = 0;
  std::vector<uint32_t> rowIds_;
  unsigned codePage_;
};

}  // namespace ndb
