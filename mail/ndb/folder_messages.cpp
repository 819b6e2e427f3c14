// Grouping message nodes by their parent folder.
#include "mail/ndb/folder_messages.h"

#include <algorithm>
#include <new>

#include "mail/ndb/message_object.h"

namespace ndb {

// Collects every normal message node into messages_, then orders them by parent so that MessagesOf
// can find a folder's run by binary search.
FolderMessageIndex::FolderMessageIndex(const NdbFile& file) {
  const auto isMessage = [](const NodeEntry& node) { return NodeType(node.nid) == kNodeTypeNormalMessage; };
  // Counting first sizes the vector exactly, so the push_back loop that follows never reallocates.
  messages_.reserve(static_cast<size_t>(std::count_if(file.Nodes().begin(), file.Nodes().end(), isMessage)));
  for (const NodeEntry& node : file.Nodes()) {
    if (isMessage(node)) messages_.push_back(&node);
  }
  // The nodes come in node id order, which their addresses follow: ordered by parent, then
  // address, each folder keeps it, with no room taken for the sort.
  const auto byParent = [](const NodeEntry* a, const NodeEntry* b) {
    return a->parentNid != b->parentNid ? a->parentNid < b->parentNid : a < b;
  };
  // When the nodes already come grouped by parent, the sort is skipped.
  if (!std::is_sorted(messages_.begin(), messages_.end(), byParent)) {
    std::sort(messages_.begin(), messages_.end(), byParent);
  }
}

namespace {

// Compares a node's parent with a bare folder id, in either argument order, by the same first key
// as byParent, as equal_range needs.
struct ByParent {
  bool operator()(const NodeEntry* node, uint32_t parent) const { return node->parentNid < parent; }
  bool operator()(uint32_t parent, const NodeEntry* node) const { return parent < node->parentNid; }
};

}  // namespace

std::span<const NodeEntry* const> FolderMessageIndex::MessagesOf(uint32_t folderNid) const {
  // A folder with no messages yields first == last, an empty span.
  auto [first, last] = std::equal_range(messages_.begin(), messages_.end(), folderNid, ByParent{});
  return {first, last};
}

namespace {

// What reading a message's row meets.
enum class RowProbe { kReads, kBlocksLost, kFails };

// Reads a message's row only to see how the read ends; the fields themselves are discarded.
RowProbe ProbeRow(const NdbFile& file, const NodeEntry& message) {
  try {
    static_cast<void>(MessageObject(file, message).RowFields());
    return RowProbe::kReads;
  } catch (const LostBlockPage&) {
    // A lost block page is told apart from other failures; format errors, unsupported values and
    // failed allocations all give kFails.
    return RowProbe::kBlocksLost;
  } catch (const FormatError&) {
  } catch (const UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return RowProbe::kFails;
}

}  // namespace

bool DamageIsTheMessagesOwn(const NdbFile& file, std::span<const NodeEntry* const> nodes, size_t from) {
  constexpr size_t kProbedPositions = 512;
  // At most 512 messages are probed: with from = 600 and 1000 nodes, end = min(1000, 1112) = 1000,
  // so positions 600 to 999.
  const size_t end = std::min(nodes.size(), from + kProbedPositions);
  for (size_t at = from; at < end; ++at) {
    if (ProbeRow(file, *nodes[at]) != RowProbe::kFails) return true;
  }
  return false;
}

bool RowBlocksLost(const NdbFile& file, const NodeEntry& message) {
  return ProbeRow(file, message) == RowProbe::kBlocksLost;
}

bool DataBlockOnALostPage(const NdbFile& file, const NodeEntry& message) {
  try {
    // Only the lookup matters: LostBlockPage gives true, while success or a FormatError gives
    // false.
    static_cast<void>(file.FindBlock(message.dataBid));
  } catch (const LostBlockPage&) {
    return true;
  } catch (const FormatError&) {
  }
  return false;
}

const FolderMessageIndex& NdbFile::MessagesByFolder() const {
  // Built once even under concurrent callers; every call returns the same index.
  std::call_once(messagesByFolderOnce_, [this] { messagesByFolder_ = std::make_unique<FolderMessageIndex>(*this); });
  return *messagesByFolder_;
}

}  // namespace ndb
