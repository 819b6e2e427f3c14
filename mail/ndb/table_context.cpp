// Table contexts: the TCINFO header, the row index and the row matrix.
#include "mail/ndb/table_context.h"

#include <algorithm>

#include "mail/ndb/property_types.h"

namespace ndb {
namespace {

// The heap's client signature for a table context, which the TCINFO header must also carry in its
// first byte.
constexpr uint8_t kClientSignatureTable = 0x7C;
// The fixed TCINFO header comes before the column descriptors, each of which takes kColumnSize
// bytes.
constexpr size_t kTableInfoSize = 22;
constexpr size_t kColumnSize = 8;

// The values are taken by copy, so the caller's order survives the sort. For example, {3, 1, 3}
// sorts to {1, 3, 3} and the adjacent pair is found.
template <typename Value>
bool HasRepeats(std::vector<Value> values) {
  std::sort(values.begin(), values.end());
  return std::adjacent_find(values.begin(), values.end()) != values.end();
}

}  // namespace

// On demand, the heap reads its blocks as they are needed; otherwise every data block is read
// here.
TableContext::TableContext(const NdbFile& file, uint64_t dataBid, uint64_t subnodeBid, unsigned codePage,
                           RowMatrix rowMatrix)
    : file_(file),
      heap_(rowMatrix == RowMatrix::kOnDemand ? HeapOnNode(file, dataBid) : HeapOnNode(file.ReadDataBlocks(dataBid))),
      subnodes_(file, subnodeBid),
      codePage_(codePage) {
  // LoadRows, called at the end of the constructor, depends on this flag.
  onDemand_ = rowMatrix == RowMatrix::kOnDemand;
  if (heap_.ClientSignature() != kClientSignatureTable) {
    throw FormatError("node data are not a table context");
  }
  std::span<const uint8_t> info = heap_.Item(heap_.UserRoot());
  if (info.size() < kTableInfoSize || info[0] != kClientSignatureTable) {
    throw FormatError("table header damaged");
  }
  // There are at most 255 columns; three of them need 22 + 24 = 46 header bytes.
  size_t columnCount = info[1];
  if (info.size() < kTableInfoSize + columnCount * kColumnSize) {
    throw FormatError("table columns do not fit");
  }
  // The row index HID is at offset 10 and the rows HNID at 14; both are passed to LoadRows below.
  bitmapOffset_ = LoadLe(&info[6], 2);
  rowSize_ = LoadLe(&info[8], 2);
  // The bitmap needs one bit per column after bitmapOffset_. For example, 10 columns take 2 bytes,
  // so a bitmap at 40 needs rows of at least 42 bytes.
  if (rowSize_ == 0 || bitmapOffset_ + (columnCount + 7) / 8 > rowSize_) {
    throw FormatError("table rows do not fit their columns");
  }
  columns_.reserve(columnCount);
  for (size_t i = 0; i < columnCount; ++i) {
    const uint8_t* at = &info[kTableInfoSize + i * kColumnSize];
    // A descriptor is stored as type, id, offset, size, bit, while TableColumn is declared id
    // first.
    TableColumn column{static_cast<uint16_t>(LoadLe(at + 2, 2)), static_cast<uint16_t>(LoadLe(at, 2)),
                       static_cast<uint16_t>(LoadLe(at + 4, 2)), at[6], at[7]};
    size_t fixed = FixedValueSize(column.type);
    // A fixed value of up to 8 bytes sits in its cell; any other value needs a 4-byte reference
    // there, which String reads as an HNID.
    size_t expected = fixed != 0 && fixed <= 8 ? fixed : 4;
    // A value is read from the start of its cell: some writers give a 32-bit value (the row
    // id of a recipient or attachment table) an 8-byte cell.
    if (column.size < expected || column.offset + column.size > bitmapOffset_ ||
        column.bit >= columnCount) {
      throw FormatError("table column outside its row");
    }
    columns_.push_back(column);
  }
  // The rows HNID is passed first, then the row index HID.
  LoadRows(static_cast<uint32_t>(LoadLe(&info[14], 4)), static_cast<uint32_t>(LoadLe(&info[10], 4)));
}

// A row index record is a 4-byte row id followed by a position of this width.
size_t TableContext::IndexDataSize() const { return file_.Header().format == FileFormat::Ansi ? 2 : 4; }

std::vector<std::pair<uint32_t, size_t>> TableContext::RowsWithIdsIn(
    std::span<const NdbFile::LostNodeRange> ranges) const {
  std::vector<std::pair<uint32_t, size_t>> rows;
  if (rowIndexHid_ == 0) return rows;
  const size_t dataSize = IndexDataSize();
  for (std::span<const uint8_t> record : ReadHeapBTreeIn(heap_, rowIndexHid_, 4, dataSize, ranges)) {
    rows.emplace_back(static_cast<uint32_t>(LoadLe(&record[0], 4)), static_cast<size_t>(LoadLe(&record[4], dataSize)));
  }
  // As in a whole read, an index that gives an id or a row twice is damaged.
  std::vector<uint32_t> ids;
  std::vector<size_t> positions;
  for (const auto& [id, position] : rows) {
    ids.push_back(id);
    positions.push_back(position);
  }
  if (HasRepeats(std::move(ids)) || HasRepeats(std::move(positions))) throw FormatError("table row ids repeat");
  return rows;
}

// Without a row matrix, rowCount_ stays 0. A matrix kept as a single heap item maps every row to
// block 0 (SIZE_MAX rows per block); 100 bytes of 24-byte rows give 4 rows.
void TableContext::LoadRowsOnDemand(uint32_t rowsHnid) {
  if (rowsHnid == 0) return;
  if (IsHeapId(rowsHnid)) {
    rowBlocks_ = ReadHnidBlocks(file_, heap_, subnodes_, rowsHnid);
    rowsPerBlock_ = SIZE_MAX;
    rowCount_ = rowBlocks_.front().size() / rowSize_;
    return;
  }
  // The first block is read now: in some formats it gives the size of every other.
  rowLeaves_ = file_.DataLeaves(subnodes_.Require(rowsHnid).dataBid);
  if (rowLeaves_.empty()) return;
  // The blocks after the first stay empty until RowBlock reads them.
  rowBlocks_.resize(rowLeaves_.size());
  rowBlocks_.front() = file_.ReadDataLeaf(rowLeaves_.front());
  rowsPerBlock_ = RowBlockCapacity() / rowSize_;
  if (rowsPerBlock_ == 0) throw FormatError("table row larger than a block");
  // The count assumes the last block is full, for example 3 blocks of 340 rows give 1020. Row
  // rejects any row beyond the bytes that are actually read.
  rowCount_ = rowsPerBlock_ * rowLeaves_.size();
}

void TableContext::LoadRows(uint32_t rowsHnid, uint32_t rowIndexHid) {
  rowIndexHid_ = rowIndexHid;
  if (onDemand_) {
    LoadRowsOnDemand(rowsHnid);
    return;
  }
  const size_t indexDataSize = IndexDataSize();
  std::vector<std::pair<uint32_t, uint32_t>> byPosition;  // matrix position, row id
  // Without a row index the table has no rows and the matrix is not read.
  if (rowIndexHid != 0) {
    for (std::span<const uint8_t> record : ReadHeapBTree(heap_, rowIndexHid, 4, indexDataSize)) {
      byPosition.emplace_back(static_cast<uint32_t>(LoadLe(&record[4], indexDataSize)),
                              static_cast<uint32_t>(LoadLe(&record[0], 4)));
    }
  }
  // Sorted by position, the positions must run 0, 1, 2 and so on; {0, 2} fails at i = 1.
  std::sort(byPosition.begin(), byPosition.end());
  for (size_t i = 0; i < byPosition.size(); ++i) {
    if (byPosition[i].first != i) throw FormatError("table row index has gaps or repeats");
    rowIds_.push_back(byPosition[i].second);
  }
  // HasRepeats sorts a copy, so rowIds_ keeps row order.
  if (HasRepeats(rowIds_)) throw FormatError("table row ids repeat");
  rowCount_ = rowIds_.size();
  if (rowCount_ == 0) return;
  // rowBlocks_ must be filled before RowBlockCapacity runs, because that function uses their
  // count.
  rowBlocks_ = ReadHnidBlocks(file_, heap_, subnodes_, rowsHnid);
  // For example, a Unicode block holds 8176 / 24 = 340 rows of 24 bytes.
  rowsPerBlock_ = IsHeapId(rowsHnid) ? SIZE_MAX : RowBlockCapacity() / rowSize_;
  if (rowsPerBlock_ == 0) throw FormatError("table row larger than a block");
  // With 700 rows, row 699 is in block 2 at slot 19, so block 2 must hold (19 + 1) * 24 = 480
  // bytes.
  size_t lastRow = rowCount_ - 1;
  size_t lastBlock = lastRow / rowsPerBlock_;
  if (lastBlock >= rowBlocks_.size() ||
      (lastRow % rowsPerBlock_ + 1) * rowSize_ > rowBlocks_[lastBlock].size()) {
    throw FormatError("table rows outside the row matrix");
  }
  // Every block before the last must be full, or the row-to-block arithmetic would point past its
  // end.
  for (size_t block = 0; block < lastBlock; ++block) {
    if (rowBlocks_[block].size() < rowsPerBlock_ * rowSize_) {
      throw FormatError("table row matrix block too short");
    }
  }
}

size_t TableContext::RowBlockCapacity() const {
  switch (file_.Header().format) {
    case FileFormat::Ansi: return 8180;
    case FileFormat::Unicode: return 8176;
    case FileFormat::Unicode4k: break;
  }
  // Blocks of this format have no fixed size: a row matrix of several blocks fills its
  // first one.
  return rowBlocks_.size() > 1 ? rowBlocks_.front().size() : SIZE_MAX;
}

// Block 0 is always read already; mutable lets a const read fill the later blocks.
const Bytes& TableContext::RowBlock(size_t row) const {
  const size_t index = row / rowsPerBlock_;
  Bytes& block = rowBlocks_[index];
  // A block read on demand is checked by the row read in it (Row).
  if (onDemand_ && index > 0 && block.empty() && index < rowLeaves_.size()) block = file_.ReadDataLeaf(rowLeaves_[index]);
  return block;
}

std::span<const uint8_t> TableContext::Row(size_t row) const {
  if (row >= rowCount_) throw FormatError("table row out of range");
  const Bytes& block = RowBlock(row);
  // This check catches a last block, read on demand, that is shorter than the row count assumes.
  if ((row % rowsPerBlock_ + 1) * rowSize_ > block.size()) throw FormatError("table rows outside the row matrix");
  return std::span<const uint8_t>(block).subspan((row % rowsPerBlock_) * rowSize_, rowSize_);
}

const TableColumn* TableContext::FindColumn(uint16_t propertyId) const {
  for (const TableColumn& column : columns_) {
    if (column.id == propertyId) return &column;
  }
  return nullptr;
}

std::optional<std::span<const uint8_t>> TableContext::Cell(size_t row,
                                                           const TableColumn& column) const {
  std::span<const uint8_t> bytes = Row(row);
  // Bits run from the high bit first. Column bit 10 tests byte bitmapOffset_ + 1 with mask 0x20.
  if (!(bytes[bitmapOffset_ + column.bit / 8] & (0x80 >> (column.bit % 8)))) return std::nullopt;
  return bytes.subspan(column.offset, column.size);
}

std::optional<uint32_t> TableContext::Integer32(size_t row, uint16_t propertyId) const {
  const TableColumn* column = FindColumn(propertyId);
  if (!column || column->type != kTypeInteger32) return std::nullopt;
  auto cell = Cell(row, *column);
  if (!cell) return std::nullopt;
  // Only the first 4 bytes are read, so an 8-byte cell also works.
  return static_cast<uint32_t>(LoadLe(cell->data(), 4));
}

std::optional<uint64_t> TableContext::Integer64(size_t row, uint16_t propertyId) const {
  const TableColumn* column = FindColumn(propertyId);
  // A time value is also 8 bytes and is read the same way.
  if (!column || (column->type != kTypeInteger64 && column->type != kTypeTime)) return std::nullopt;
  auto cell = Cell(row, *column);
  if (!cell) return std::nullopt;
  return LoadLe(cell->data(), 8);
}

std::optional<std::string> TableContext::String(size_t row, uint16_t propertyId) const {
  const TableColumn* column = FindColumn(propertyId);
  if (!column || (column->type != kTypeUnicode && column->type != kTypeString8)) return std::nullopt;
  auto cell = Cell(row, *column);
  if (!cell) return std::nullopt;
  // The cell holds an HNID, which names either a heap item or a subnode. Its blocks are joined and
  // then decoded in codePage_.
  uint32_t hnid = static_cast<uint32_t>(LoadLe(cell->data(), 4));
  return DecodeStringValue(column->type, JoinBlocks(ReadHnidBlocks(file_, heap_, subnodes_, hnid)),
                           codePage_);
}

}  // namespace ndb
