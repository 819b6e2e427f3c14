// Writes a copy of a mailbox with damage placed in its largest folder, so that reading around
// the damage can be timed beside the intact file:
//   damaged_copy_tool KINDS IN OUT
// KINDS is a comma-separated list of
//   data   the 4 KiB around the block of the message in the folder's middle, zeroed
//   table  the 4 KiB around the middle leaf block of the folder's contents table, zeroed
//   head   the 4 KiB at 32 KiB (inside the file's first 64 KiB), zeroed
//   flips  one bit flipped in each of three message blocks spread through the folder: in a
//          block's data, in its trailer's block id and in its trailer's size
//   nodeleaf  the leaf page of the node B-tree that lists the folder's middle message, zeroed
//   nodespan  the 4 KiB around that page, zeroed
//   blockroot the root page of the block B-tree, zeroed
//   leafcopy  that leaf page overwritten by a copy of the leaf before it, as a page read twice
//   entrycopy one entry of that leaf overwritten by the entry before it, the page's checksum
//             made right
//   firstleaf the node B-tree's first leaf page (the message store and the root folder), zeroed
//   otherleaves every other leaf page of the node B-tree from the second on, zeroed
//   evenleaves every other leaf page of the node B-tree from the first on, zeroed
//   parentkey one bit flipped in the key of the entry of the middle leaf's parent that leads
//             to it (of the next entry when that key is the root's first, which bounds
//             nothing); the parent then fails its checksum
//   parentbid one bit flipped in the block id of that entry, the parent's checksum made right
//   leafcrc   one bit flipped in the middle leaf's stored checksum
//   nodeparent the page of the node B-tree above the middle leaf, zeroed (one between the root
//             and the leaves when the tree has such pages)
//   swapleaves the middle leaf and the leaf after it swapped
//   blockleaf the leaf page of the block B-tree that lists the block of the folder's middle
//             message, zeroed
//   blockinner the page of the block B-tree below its root on the way to that leaf, zeroed
// The copy is written beside OUT and renamed when complete.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "bench/changed_mailbox_copy.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/ndb_file.h"
#include "mail/ndb/tree_page.h"

namespace {

constexpr uint64_t kSpan = 4096;
constexpr uint64_t kHeadOffset = 32 * 1024;

void Write(std::fstream& copy, uint64_t offset, const std::vector<char>& bytes) {
  copy.seekp(static_cast<std::streamoff>(offset));
  copy.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Zero(std::fstream& copy, uint64_t offset, uint64_t size) { Write(copy, offset, std::vector<char>(size, 0)); }

void ZeroSpanAround(std::fstream& copy, uint64_t offset) { Zero(copy, offset / kSpan * kSpan, kSpan); }

void FlipBit(std::fstream& copy, uint64_t offset, int bit) {
  char byte = 0;
  copy.seekg(static_cast<std::streamoff>(offset));
  copy.read(&byte, 1);
  byte = static_cast<char>(byte ^ (1 << bit));
  copy.seekp(static_cast<std::streamoff>(offset));
  copy.write(&byte, 1);
}

// The message nodes of the folder with the most of them.
std::span<const ndb::NodeEntry* const> LargestFolder(const ndb::NdbFile& file, uint32_t& folderNid) {
  std::span<const ndb::NodeEntry* const> largest;
  for (const ndb::NodeEntry& node : file.Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalFolder) continue;
    const auto messages = file.MessagesByFolder().MessagesOf(node.nid);
    if (messages.size() > largest.size()) {
      largest = messages;
      folderNid = node.nid;
    }
  }
  return largest;
}

// The block a data tree's middle leaf is stored in: the tree's block ids are read level by
// level, each time taking the middle child.
ndb::BlockEntry MiddleLeaf(const ndb::NdbFile& file, uint64_t bid) {
  const unsigned width = ndb::LayoutOf(file.Header().format).width;
  for (;;) {
    const std::optional<ndb::BlockEntry> entry = file.FindBlock(bid);
    if (!entry) throw ndb::FormatError("missing block");
    if (!(entry->bid & ndb::kInternalBlockBit)) return *entry;
    const ndb::Bytes tree = file.ReadBlock(bid);
    const uint64_t count = ndb::LoadLe(tree.data() + 2, 2);
    if (count == 0) return *entry;
    bid = ndb::LoadLe(tree.data() + 8 + count / 2 * width, width);
  }
}

std::vector<char> ReadAt(const ndb::ByteSource& bytes, uint64_t offset, size_t size) {
  std::vector<char> read(size);
  if (!bytes.ReadAt(offset, std::span(reinterpret_cast<uint8_t*>(read.data()), size))) {
    throw ndb::FormatError("page outside the file");
  }
  return read;
}

// The leaf pages of the node B-tree in id order.
std::vector<uint64_t> NodeLeafPages(const ndb::NdbFile& file, const ndb::ByteSource& bytes) {
  return ndb::LeafPagesInOrder(bytes, ndb::LayoutOf(file.Header().format), file.Header().nodeTreeRoot,
                               ndb::kPageTypeNodeTree);
}

// The pages of the block B-tree that the look-up of the middle one of `messages` passes, the
// root first.
std::vector<uint64_t> MiddleMessageBlockPages(const ndb::NdbFile& file, const ndb::ByteSource& bytes,
                                              std::span<const ndb::NodeEntry* const> messages) {
  return ndb::PagesOnTheWayTo(bytes, ndb::LayoutOf(file.Header().format), file.Header().blockTreeRoot,
                              ndb::kPageTypeBlockTree, messages[messages.size() / 2]->dataBid);
}

// The leaf page of the node B-tree that lists the middle one of `messages`, and the entry of
// its parent that leads to it.
uint64_t MiddleMessageLeafPage(const ndb::NdbFile& file, const ndb::ByteSource& bytes,
                               std::span<const ndb::NodeEntry* const> messages, ndb::ParentEntryAt* parent = nullptr) {
  return ndb::LeafPageFor(bytes, ndb::LayoutOf(file.Header().format), file.Header().nodeTreeRoot,
                          ndb::kPageTypeNodeTree, messages[messages.size() / 2]->nid, parent);
}

// The entry of the middle leaf's parent that leads to it; throws when the root is that leaf.
ndb::ParentEntryAt MiddleLeafParent(const ndb::NdbFile& file, const ndb::ByteSource& bytes,
                                    std::span<const ndb::NodeEntry* const> messages) {
  ndb::ParentEntryAt parent{UINT64_MAX, 0};
  MiddleMessageLeafPage(file, bytes, messages, &parent);
  if (parent.page == UINT64_MAX) throw ndb::FormatError("the node B-tree is one leaf");
  return parent;
}

// Changes the page at `offset` in place, its checksum made right when `seal` is set.
template <typename Change>
void ChangePage(const ndb::ByteSource& bytes, std::fstream& copy, const ndb::FormatLayout& layout, uint64_t offset,
                bool seal, Change change) {
  std::vector<char> page = ReadAt(bytes, offset, layout.pageSize);
  change(reinterpret_cast<uint8_t*>(page.data()));
  if (seal) ndb::StoreTreePageChecksum(reinterpret_cast<uint8_t*>(page.data()), layout);
  Write(copy, offset, page);
}

void Damage(const std::string& kind, const ndb::NdbFile& file, const ndb::ByteSource& bytes, std::fstream& copy) {
  uint32_t folderNid = 0;
  const auto messages = LargestFolder(file, folderNid);
  if (messages.empty()) throw ndb::FormatError("no folder holds messages");
  const ndb::FormatLayout& layout = ndb::LayoutOf(file.Header().format);
  if (kind == "data") {
    ZeroSpanAround(copy, MiddleLeaf(file, messages[messages.size() / 2]->dataBid).offset);
  } else if (kind == "table") {
    const ndb::NodeEntry* table = file.FindNode(ndb::CompanionNid(folderNid, ndb::kNodeTypeContentsTable));
    if (!table) throw ndb::FormatError("the folder has no contents table");
    ZeroSpanAround(copy, MiddleLeaf(file, table->dataBid).offset);
  } else if (kind == "head") {
    Zero(copy, kHeadOffset, kSpan);
  } else if (kind == "flips") {
    const size_t count = messages.size();
    const ndb::BlockEntry inData = MiddleLeaf(file, messages[count / 5]->dataBid);
    const ndb::BlockEntry inBid = MiddleLeaf(file, messages[count / 5 * 3]->dataBid);
    const ndb::BlockEntry inSize = MiddleLeaf(file, messages[count / 5 * 4]->dataBid);
    FlipBit(copy, inData.offset + inData.size / 2, 3);
    const auto trailerOf = [&layout](const ndb::BlockEntry& entry) {
      return entry.offset + ndb::BlockFootprint(layout, entry.size) - layout.blockTrailerSize;
    };
    FlipBit(copy, trailerOf(inBid) + layout.blockTrailerSize - layout.width, 5);
    FlipBit(copy, trailerOf(inSize), 2);
  } else if (kind == "nodeleaf") {
    Zero(copy, MiddleMessageLeafPage(file, bytes, messages), layout.pageSize);
  } else if (kind == "nodespan") {
    ZeroSpanAround(copy, MiddleMessageLeafPage(file, bytes, messages));
  } else if (kind == "leafcopy") {
    const uint64_t leaf = MiddleMessageLeafPage(file, bytes, messages);
    const std::vector<uint64_t> leaves = NodeLeafPages(file, bytes);
    const auto at = std::find(leaves.begin(), leaves.end(), leaf);
    if (at == leaves.begin() || at == leaves.end()) throw ndb::FormatError("no leaf before the middle one");
    Write(copy, leaf, ReadAt(bytes, *std::prev(at), layout.pageSize));
  } else if (kind == "entrycopy") {
    const uint64_t leaf = MiddleMessageLeafPage(file, bytes, messages);
    ChangePage(bytes, copy, layout, leaf, true, [&layout](uint8_t* page) {
      const size_t entrySize = 4 * layout.width;
      const size_t count = ndb::LoadLe(page + layout.pageMetaAt, layout.pageCountWidth);
      if (count < 2) throw ndb::FormatError("the middle leaf holds one entry");
      const size_t overwritten = count / 2;
      std::copy_n(page + (overwritten - 1) * entrySize, entrySize, page + overwritten * entrySize);
    });
  } else if (kind == "firstleaf") {
    Zero(copy, NodeLeafPages(file, bytes).front(), layout.pageSize);
  } else if (kind == "otherleaves" || kind == "evenleaves") {
    const std::vector<uint64_t> leaves = NodeLeafPages(file, bytes);
    for (size_t i = kind == "otherleaves" ? 1 : 0; i < leaves.size(); i += 2) Zero(copy, leaves[i], layout.pageSize);
  } else if (kind == "parentkey" || kind == "parentbid") {
    ndb::ParentEntryAt parent = MiddleLeafParent(file, bytes, messages);
    const bool key = kind == "parentkey";
    const uint64_t entrySize = 3 * layout.width;
    if (key && parent.page == file.Header().nodeTreeRoot.offset && parent.entry == parent.page) parent.entry += entrySize;
    const uint64_t at = parent.entry - parent.page + (key ? 0 : layout.width);
    ChangePage(bytes, copy, layout, parent.page, !key, [at](uint8_t* page) { page[at + 1] ^= 0x08; });
  } else if (kind == "nodeparent") {
    const uint64_t parent = MiddleLeafParent(file, bytes, messages).page;
    if (parent == file.Header().nodeTreeRoot.offset) throw ndb::FormatError("the middle leaf's parent is the root");
    Zero(copy, parent, layout.pageSize);
  } else if (kind == "leafcrc") {
    FlipBit(copy, MiddleMessageLeafPage(file, bytes, messages) + layout.pageCrcAt + 1, 4);
  } else if (kind == "swapleaves") {
    const uint64_t leaf = MiddleMessageLeafPage(file, bytes, messages);
    const std::vector<uint64_t> leaves = NodeLeafPages(file, bytes);
    const auto at = std::find(leaves.begin(), leaves.end(), leaf);
    if (at == leaves.end() || std::next(at) == leaves.end()) throw ndb::FormatError("no leaf after the middle one");
    const std::vector<char> middle = ReadAt(bytes, leaf, layout.pageSize);
    Write(copy, leaf, ReadAt(bytes, *std::next(at), layout.pageSize));
    Write(copy, *std::next(at), middle);
  } else if (kind == "blockleaf") {
    Zero(copy, MiddleMessageBlockPages(file, bytes, messages).back(), layout.pageSize);
  } else if (kind == "blockinner") {
    const std::vector<uint64_t> pages = MiddleMessageBlockPages(file, bytes, messages);
    if (pages.size() < 3) throw ndb::FormatError("the block B-tree has no page between its root and its leaves");
    Zero(copy, pages[1], layout.pageSize);
  } else if (kind == "blockroot") {
    Zero(copy, file.Header().blockTreeRoot.offset, layout.pageSize);
  } else {
    throw std::invalid_argument("unknown damage: " + kind);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s data|table|head|flips|nodeleaf|nodespan|blockroot|leafcopy|entrycopy|firstleaf|"
                 "otherleaves|evenleaves|parentkey|parentbid|leafcrc|nodeparent|swapleaves|blockleaf|"
                 "blockinner[,...] IN OUT\n",
                 argv[0]);
    return 2;
  }
  std::string error;
  const std::unique_ptr<ndb::ByteSource> bytes = ndb::OpenFileSource(argv[2], error);
  if (!bytes) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  const std::string kinds = argv[1];
  return WriteChangedCopy(argv[2], argv[3], [&bytes, &kinds](const ndb::NdbFile& source, std::fstream& copy) {
    std::stringstream list(kinds);
    for (std::string kind; std::getline(list, kind, ',');) Damage(kind, source, *bytes, copy);
  });
}
