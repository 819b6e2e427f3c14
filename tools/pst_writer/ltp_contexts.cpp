/*
 * Turns property lists and table descriptions into heap-on-node pages. A property context puts
 * each property into a B-tree on the heap keyed by its identifier. Small fixed values sit inline
 * in the record; other values go in the heap, or in a new subnode added to the caller's
 * SubnodeList when too large. A table context lays out a fixed-width row from the columns and
 * fills one row at a time from a row callback into a RowMatrix. It then stores the matrix in the
 * heap or a subnode, builds a row-identifier index and writes the table header as the heap's user
 * root; variable-size cells go through the same StoreValue path as properties.
 */
#include "tools/pst_writer/ltp_contexts.h"

#include <algorithm>

#include "tools/pst_writer/bth_builder.h"
#include "tools/pst_writer/heap_on_node.h"
#include "tools/pst_writer/work_file.h"

namespace pstwriter {
namespace {

constexpr uint16_t kRowIdColumn = 0x67F2;
constexpr uint16_t kRowVersionColumn = 0x67F3;
constexpr uint8_t kTableSignature = 0x7C;

// A variable-size value: in the heap when it fits, else in a subnode of its own.
uint32_t StoreValue(NdbWriter& ndb, HeapBuilder& heap, SubnodeList& subnodes, const Property& value) {
  // An object value becomes an 8-byte heap item: the subnode identifier, then the first four bytes
  // of the value, which must hold at least four bytes.
  if (value.type == kTypeObject) {
    Bytes reference;
    AppendU32(reference, value.subnodeNid);
    AppendU32(reference, static_cast<uint32_t>(ReadLe(value.value.data(), 4)));
    return heap.Allocate(reference);
  }
  // A value whose subnode was already written is referenced by that identifier and not stored
  // again.
  if (value.subnodeNid != 0) return value.subnodeNid;
  // Values up to kMaxHeapItem bytes return a heap reference; larger ones get the next value
  // subnode identifier and are written there as a stream.
  if (value.value.size() <= kMaxHeapItem) return heap.Allocate(value.value);
  uint32_t nid = subnodes.NextValueNid();
  subnodes.Add({nid, ndb.WriteStream(value.value), 0});
  return nid;
}

// Fixed-size properties and objects always count as present; an empty variable-size value without
// a subnode is skipped, so no empty string or binary is written.
bool HasValue(const Property& property) {
  return property.subnodeNid != 0 ||
         !(IsVariableSize(property.type) && property.type != kTypeObject && property.value.empty());
}

}  // namespace

std::vector<Bytes> BuildPropertyContext(NdbWriter& ndb, const std::vector<Property>& properties,
                                        SubnodeList& subnodes) {
  HeapBuilder heap(kClientSignatureProperties);
  std::vector<BthRecord> records;
  for (const Property& property : properties) {
    if (!HasValue(property)) continue;
    uint32_t stored = 0;
    // Eight-byte integers and times don't fit the 32-bit slot, so their bytes go in the heap and
    // the slot holds the reference.
    if (property.type == kTypeInt64 || property.type == kTypeTime) {
      stored = heap.Allocate(property.value);
    } else if (IsVariableSize(property.type)) {
      stored = StoreValue(ndb, heap, subnodes, property);
    } else {
      // Smaller fixed values sit in the slot itself, read little-endian: bytes 2A 00 00 00 give
      // 42.
      stored = static_cast<uint32_t>(ReadLe(property.value.data(), property.value.size()));
    }
    // The record value packs the 16-bit type in the low bits with the slot above it: type 0x0003
    // and 42 give 0x2A0003.
    records.push_back({property.id, property.type | uint64_t{stored} << 16});
  }
  heap.SetUserRoot(BuildBTreeOnHeap(heap, 2, 6, std::move(records)));
  return heap.Pages();
}

namespace {

// offset and size place the column's cell in the row; bit is its index in the cell-existence
// bitmap.
struct ColumnLayout {
  TableColumn column;
  uint16_t offset = 0;
  uint8_t size = 0;
  uint8_t bit = 0;
};

// Row layout: 8- and 4-byte cells (row identifier and version first), 2-byte, 1-byte, then the
// cell-existence bitmap. Returns the group ends in the order the table header wants them.
std::vector<uint16_t> LayOutColumns(std::vector<ColumnLayout>& layout) {
  // Sorting starts after the first two entries, so the row identifier and version stay at offsets
  // 0 and 4; the stable sort keeps the callers' order within each size.
  std::stable_sort(layout.begin() + 2, layout.end(), [](const ColumnLayout& a, const ColumnLayout& b) {
    return RowCellSize(a.column.type) > RowCellSize(b.column.type);
  });
  uint16_t offset = 0;
  std::vector<uint16_t> ends;
  // The first pass takes 8- and 4-byte cells together, as the sort already put the 8-byte ones
  // first. Example: row id, version, an 8-byte, a 2-byte and a 1-byte column get offsets 0, 4, 8,
  // 16 and 18, with group ends 16, 18 and 19.
  for (size_t group : {4u, 2u, 1u}) {
    for (size_t i = 0; i < layout.size(); ++i) {
      size_t size = RowCellSize(layout[i].column.type);
      if ((group == 4 && size < 4) || (group != 4 && size != group)) continue;
      layout[i].offset = offset;
      layout[i].size = static_cast<uint8_t>(size);
      // Bits follow the sorted position, so the row identifier is bit 0 and the version bit 1.
      layout[i].bit = static_cast<uint8_t>(i);
      offset = static_cast<uint16_t>(offset + size);
    }
    ends.push_back(offset);
  }
  // The bitmap adds one bit per column, rounded up to whole bytes; in the example above five
  // columns add one byte, for a 20-byte row.
  ends.push_back(static_cast<uint16_t>(offset + (layout.size() + 7) / 8));
  return ends;
}

// The table's rows cut into the blocks they are stored in, kept in memory or in a work file.
class RowMatrix {
 public:
  RowMatrix(size_t blockBytes, WorkFile* spill) : blockBytes_(blockBytes), spill_(spill) {}
  // Rows collect in filling_ until it reaches blockBytes_. The whole block then goes to the work
  // file, with its offset kept, or to full_. blockBytes_ is a multiple of the row size and rows
  // arrive whole, so every block ends on a row boundary.
  void Append(ByteView cells) {
    AppendBytes(filling_, cells);
    size_ += cells.size();
    if (filling_.size() < blockBytes_) return;
    if (spill_ != nullptr) {
      spilledAt_.push_back(spill_->Append(filling_));
    } else {
      full_.push_back(filling_);
    }
    filling_.clear();
  }
  size_t Size() const { return size_; }
  // Rounds up so a partial last block counts: 250 bytes in 100-byte blocks make 3.
  size_t BlockCount() const { return (size_ + blockBytes_ - 1) / blockBytes_; }
  Bytes Block(size_t index) {
    // Only the last block can be partial, and it is still in filling_; when the size is an exact
    // multiple, filling_ is empty and every block is a full one.
    if (index * blockBytes_ + filling_.size() == size_) return filling_;
    // In-memory blocks are moved out, so each index can be taken only once.
    if (spill_ == nullptr) return std::move(full_[index]);
    // Spilled blocks are always full, so exactly blockBytes_ bytes are read back from the recorded
    // offset.
    Bytes block(blockBytes_);
    spill_->Read(spilledAt_[index], block.data(), block.size());
    return block;
  }

 private:
  size_t blockBytes_;
  WorkFile* spill_;
  size_t size_ = 0;
  Bytes filling_;
  std::vector<Bytes> full_;
  std::vector<uint64_t> spilledAt_;
};

// The rows, their row index and the table header in the heap; the row matrix goes to the
// heap or to a subnode of its own, through `spill` when one is given.
void FillTableHeap(NdbWriter& ndb, HeapBuilder& heap, std::vector<TableColumn> columns, size_t rowCount,
                   const std::function<TableRow(size_t)>& rowAt, SubnodeList& subnodes, WorkFile* spill) {
  // Row identifier or version columns supplied by the caller are dropped, so each appears once, as
  // the first two layout entries.
  std::erase_if(columns, [](const TableColumn& c) {
    return c.id == kRowIdColumn || c.id == kRowVersionColumn;
  });
  std::vector<ColumnLayout> layout{{{kRowIdColumn, kTypeInt32}}, {{kRowVersionColumn, kTypeInt32}}};
  for (const TableColumn& column : columns) layout.push_back({column});
  std::vector<uint16_t> groupEnds = LayOutColumns(layout);
  size_t rowSize = groupEnds.back();
  // Group end 2 is where the 1-byte cells stop and the bitmap begins.
  size_t bitmapOffset = groupEnds[2];

  // The largest multiple of the row size within kMaxBlockData, so no row is split across blocks.
  RowMatrix matrix(kMaxBlockData / rowSize * rowSize, spill);
  std::vector<BthRecord> rowIndex;
  rowIndex.reserve(rowCount);
  for (size_t r = 0; r < rowCount; ++r) {
    const TableRow row = rowAt(r);
    Bytes cells(rowSize, 0);
    auto setCell = [&](const ColumnLayout& slot, uint64_t value) {
      PutLe(cells.data() + slot.offset, value, slot.size);
      // Bits run from the high bit of each bitmap byte: bit 9 sets mask 0x40 in the second byte.
      cells[bitmapOffset + slot.bit / 8] |= static_cast<uint8_t>(0x80 >> (slot.bit % 8));
    };
    for (const ColumnLayout& slot : layout) {
      if (slot.column.id == kRowIdColumn) {
        setCell(slot, row.rowId);
        continue;
      }
      // The version cell is never filled, so its bytes and its bit stay zero.
      if (slot.column.id == kRowVersionColumn) continue;
      // A cell matches only on both identifier and type; a cell of another type, or an empty one,
      // leaves the cell zero and its bit clear.
      auto cell = std::find_if(row.cells.begin(), row.cells.end(), [&](const Property& p) {
        return p.id == slot.column.id && p.type == slot.column.type;
      });
      if (cell == row.cells.end() || !HasValue(*cell)) continue;
      uint64_t value = IsVariableSize(cell->type) ? StoreValue(ndb, heap, subnodes, *cell)
                                                  : ReadLe(cell->value.data(), cell->value.size());
      setCell(slot, value);
    }
    matrix.Append(cells);
    rowIndex.push_back({row.rowId, r});
  }

  uint32_t rowsReference = 0;
  // An empty table keeps reference 0. Rows up to kMaxHeapItem bytes become one heap item, and
  // larger matrices become a subnode written block by block.
  if (matrix.Size() != 0 && matrix.Size() <= kMaxHeapItem) {
    rowsReference = heap.Allocate(matrix.Block(0));
  } else if (matrix.Size() != 0) {
    rowsReference = subnodes.NextValueNid();
    subnodes.Add({rowsReference,
                  ndb.WriteBlocks(matrix.BlockCount(), [&matrix](size_t index) { return matrix.Block(index); }),
                  0});
  }
  uint32_t indexRoot = BuildBTreeOnHeap(heap, 4, 4, std::move(rowIndex));

  // The header lists columns by identifier, then type. Offsets and bits were fixed before the rows
  // were built, so this sort only reorders the header and must follow the row loop.
  std::sort(layout.begin(), layout.end(), [](const ColumnLayout& a, const ColumnLayout& b) {
    return (uint32_t{a.column.id} << 16 | a.column.type) < (uint32_t{b.column.id} << 16 | b.column.type);
  });
  Bytes info;
  AppendU8(info, kTableSignature);
  AppendU8(info, static_cast<uint8_t>(layout.size()));
  // Four ends: after the 8- and 4-byte cells, the 2-byte cells, the 1-byte cells and the bitmap,
  // the last being the row size.
  for (uint16_t end : groupEnds) AppendU16(info, end);
  AppendU32(info, indexRoot);
  AppendU32(info, rowsReference);
  AppendU32(info, 0);
  // Each column takes 8 bytes: a 32-bit tag of identifier and type, then offset, size and bitmap
  // bit.
  for (const ColumnLayout& slot : layout) {
    AppendU32(info, uint32_t{slot.column.id} << 16 | slot.column.type);
    AppendU16(info, slot.offset);
    AppendU8(info, slot.size);
    AppendU8(info, slot.bit);
  }
  heap.SetUserRoot(heap.Allocate(info));
}

}  // namespace


std::vector<Bytes> BuildTableContext(NdbWriter& ndb, std::vector<TableColumn> columns,
                                     const std::vector<TableRow>& rows, SubnodeList& subnodes) {
  // Adapts the vector to the callback form, copying each row out of `rows` when asked.
  return BuildTableContext(ndb, std::move(columns), rows.size(), [&rows](size_t r) { return rows[r]; }, subnodes);
}

std::vector<Bytes> BuildTableContext(NdbWriter& ndb, std::vector<TableColumn> columns, size_t rowCount,
                                     const std::function<TableRow(size_t)>& rowAt, SubnodeList& subnodes) {
  HeapBuilder heap(kTableSignature);
  // No work file, so the row matrix keeps its full blocks in memory.
  FillTableHeap(ndb, heap, std::move(columns), rowCount, rowAt, subnodes, nullptr);
  return heap.Pages();
}

uint64_t WriteTableContext(NdbWriter& ndb, std::vector<TableColumn> columns, size_t rowCount,
                           const std::function<TableRow(size_t)>& rowAt, SubnodeList& subnodes,
                           WorkFile& spill) {
  // The heap and the row matrix both use `spill`; WritePages writes the pages and returns the data
  // identifier.
  HeapBuilder heap(kTableSignature, &spill);
  FillTableHeap(ndb, heap, std::move(columns), rowCount, rowAt, subnodes, &spill);
  return heap.WritePages(ndb);
}

}  // namespace pstwriter
