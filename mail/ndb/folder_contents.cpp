// Reading a folder's contents table row by row.
#include "mail/ndb/folder_contents.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "mail/ndb/folder_messages.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/property_context.h"
#include "mail/ndb/property_types.h"
#include "mail/ndb/table_context.h"
#include "platform/text.h"

namespace ndb {
namespace {

constexpr uint16_t kPropertyContentCount = 0x3602;
constexpr uint16_t kPropertyContainerClass = 0x3613;

// A folder's content count, and whether its items may be e-mail: its container class is
// mail's, or it has none.
struct ContentCountOf {
  uint32_t count = 0;
  bool mayBeEmail = true;
};

bool ContainerMayHoldEmail(const std::optional<std::string>& containerClass) {
  constexpr std::string_view kMail = "IPF.Note";
  if (!containerClass || containerClass->empty()) return true;
  const std::string_view name = *containerClass;
  return name.size() >= kMail.size() && platform::EqualsIgnoreAsciiCase(name.substr(0, kMail.size()), kMail);
}

template <typename Read>
std::optional<std::string> ClassOrNone(const Read& read) {
  try {
    return read();
  } catch (const FormatError&) {
  } catch (const UnsupportedValue&) {
  }
  return std::nullopt;
}

// The content counts a hierarchy table gives its folders, by node id.
std::vector<std::pair<uint32_t, ContentCountOf>> ContentCounts(const NdbFile& file, const NodeEntry& hierarchy) {
  std::vector<std::pair<uint32_t, ContentCountOf>> counts;
  try {
    const TableContext table(file, hierarchy.dataBid, hierarchy.subnodeBid);
    for (size_t row = 0; row < table.RowCount(); ++row) {
      const std::optional<uint32_t> count = table.Integer32(row, kPropertyContentCount);
      if (!count) continue;
      const bool mayBeEmail =
          ContainerMayHoldEmail(ClassOrNone([&] { return table.String(row, kPropertyContainerClass); }));
      counts.emplace_back(table.RowIds()[row], ContentCountOf{*count, mayBeEmail});
    }
  } catch (const FormatError&) {
  } catch (const UnsupportedValue&) {
  }
  return counts;
}

// The folder's content count in its parent's hierarchy table, else in its own properties.
std::optional<ContentCountOf> ContentCount(const NdbFile& file, uint32_t folderNid, uint32_t parentNid) {
  if (const NodeEntry* hierarchy = file.FindNode(CompanionNid(parentNid, kNodeTypeHierarchyTable))) {
    for (const auto& [nid, count] : ContentCounts(file, *hierarchy)) {
      if (nid == folderNid) return count;
    }
  }
  try {
    if (const NodeEntry* node = file.FindNode(folderNid)) {
      const PropertyContext properties(file, *node);
      const std::optional<uint32_t> count = properties.Integer32(kPropertyContentCount);
      if (!count) return std::nullopt;
      return ContentCountOf{
          *count, ContainerMayHoldEmail(ClassOrNone([&] { return properties.String(kPropertyContainerClass); }))};
    }
  } catch (const FormatError&) {
  } catch (const UnsupportedValue&) {
  }
  return std::nullopt;
}

// Adds the content count's messages beyond the `found` to `lost`, by the folder's class.
void AddBeyondFound(const ContentCountOf& count, uint64_t found, LostCount& lost) {
  if (count.count <= found) return;
  uint32_t& to = count.mayBeEmail ? lost.email : lost.other;
  to = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{to} + count.count - found, UINT32_MAX));
}

// Whether a folder's content count counts messages stored in it: a search folder's counts those
// it finds in other folders.
bool HoldsItsMessages(uint32_t folderNid) { return NodeType(folderNid) == kNodeTypeNormalFolder; }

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

// How many message node ids the lost pages of the node B-tree could have listed.
uint64_t MessageIdsLost(const NdbFile& file) {
  uint64_t ids = 0;
  for (const NdbFile::LostNodeRange& range : file.LostNodeRanges()) {
    if (range.last < kNodeTypeNormalMessage) continue;
    const uint64_t lowest = range.first <= kNodeTypeNormalMessage ? 0 : (range.first - kNodeTypeNormalMessage + 31) / 32;
    const uint64_t highest = (range.last - kNodeTypeNormalMessage) / 32;
    if (highest >= lowest) ids += highest - lowest + 1;
  }
  return ids;
}

}  // namespace

bool MayBeEmail(const ContentsRow& row) {
  return row.messageClass.empty() || ClassifyMessageClass(row.messageClass) != MessageKind::kOther;
}

bool EmailReadAsAnotherItem(const NdbFile& file, const NodeEntry& node) {
  if (!file.ListedOnASuspectLeaf(node.nid)) return false;
  try {
    const std::optional<ContentsRow> listed = FolderContents(file, node.parentNid).Find(node.nid);
    return listed && !listed->messageClass.empty() && ClassifyMessageClass(listed->messageClass) != MessageKind::kOther;
  } catch (const std::bad_alloc&) {
  }
  return false;
}

FolderContents::FolderContents(const NdbFile& file, uint32_t folderNid) : file_(file), folderNid_(folderNid) {
  const NodeEntry* node = file.FindNode(CompanionNid(folderNid, kNodeTypeContentsTable));
  if (!node) return;
  try {
    table_ = std::make_unique<TableContext>(file, node->dataBid, node->subnodeBid, kStoreCodePage,
                                            TableContext::RowMatrix::kOnDemand);
  } catch (const FormatError&) {
    unreadable_ = true;
    return;
  } catch (const UnsupportedValue&) {
    unreadable_ = true;
    return;
  }
}

FolderContents::~FolderContents() = default;

ContentsRow FolderContents::RowAt(uint32_t nid, size_t row) const {
  ContentsRow read;
  read.nid = nid;
  read.messageClass = StringOrEmpty(*table_, row, kPropertyMessageClass);
  read.subject = StringOrEmpty(*table_, row, kPropertySubject);
  read.deliveryTime = TimeOrZero(*table_, row, kPropertyDeliveryTime);
  if (read.deliveryTime == 0) read.deliveryTime = TimeOrZero(*table_, row, kPropertyClientSubmitTime);
  return read;
}

std::optional<ContentsRow> FolderContents::Find(uint32_t nid) const {
  if (!table_) return std::nullopt;
  std::vector<std::pair<uint32_t, size_t>> rows;
  try {
    rows = table_->RowsWithIdsIn(std::vector<NdbFile::LostNodeRange>{{nid, nid}});
  } catch (const FormatError&) {
  }
  if (rows.empty()) return std::nullopt;
  return RowAt(nid, rows.front().second);
}

std::vector<ContentsRow> FolderContents::Lost() const {
  std::vector<ContentsRow> lost;
  if (!table_) return lost;
  // A search folder's rows name messages stored in other folders.
  const bool suspect = HoldsItsMessages(folderNid_) && !file_.SuspectNodeRanges().empty();
  std::vector<NdbFile::LostNodeRange> ranges = file_.LostNodeRanges();
  if (suspect) {
    ranges.insert(ranges.end(), file_.SuspectNodeRanges().begin(), file_.SuspectNodeRanges().end());
    MergeRanges(ranges);
  }
  std::vector<std::pair<uint32_t, size_t>> rows;
  try {
    rows = table_->RowsWithIdsIn(ranges);
  } catch (const FormatError&) {
    unreadable_ = true;
    return lost;
  }
  // In table order.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<size_t> missingAt;  // where the rows missing from suspect leaves lie in `lost`
  for (const auto& [nid, row] : rows) {
    if (file_.LostWithAPage(nid)) {
      lost.push_back(RowAt(nid, row));
    } else if (suspect && file_.MissingFromASuspectLeaf(nid)) {
      ContentsRow missing = RowAt(nid, row);
      if (!MayBeEmail(missing)) continue;
      missingAt.push_back(lost.size());
      lost.push_back(std::move(missing));
    }
  }
  // A message node of such a leaf that the table does not list may be one of them, its id
  // damaged: it is shown, so one fewer is counted.
  const size_t shown = missingAt.empty() ? 0 : UnlistedSuspectMessages();
  for (size_t i = 0; i < std::min(shown, missingAt.size()); ++i) {
    lost.erase(lost.begin() + static_cast<std::ptrdiff_t>(missingAt[missingAt.size() - 1 - i]));
  }
  return lost;
}

size_t FolderContents::UnlistedSuspectMessages() const {
  size_t unlisted = 0;
  for (const NodeEntry* node : file_.MessagesByFolder().MessagesOf(folderNid_)) {
    if (!file_.ListedOnASuspectLeaf(node->nid)) continue;
    try {
      if (table_->RowsWithIdsIn(std::vector<NdbFile::LostNodeRange>{{node->nid, node->nid}}).empty()) ++unlisted;
    } catch (const FormatError&) {
      ++unlisted;
    }
  }
  return unlisted;
}

const LostMessageIndex::FolderLoss& LostMessageIndex::Of(uint32_t folderNid) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto known = byFolder_.find(folderNid);
  if (known != byFolder_.end()) return known->second;
  FolderLoss loss;
  const FolderContents contents(file_, folderNid);
  loss.listed = contents.Lost();
  loss.tableUnreadable = contents.Unreadable();
  return byFolder_.emplace(folderNid, std::move(loss)).first->second;
}

const UnreferencedMessages& LostMessageIndex::InUnreferencedBlocks() const {
  std::call_once(unreferencedOnce_, [this] {
    if (MessageIdsMayBeLost(file_)) unreferenced_ = FindUnreferencedMessages(file_);
  });
  return unreferenced_;
}

const LostMessageIndex& NdbFile::LostMessages() const {
  std::call_once(lostMessagesOnce_, [this] { lostMessages_ = std::make_unique<LostMessageIndex>(*this); });
  return *lostMessages_;
}

const std::vector<ContentsRow>& LostMessagesOf(const NdbFile& file, uint32_t folderNid) {
  static const std::vector<ContentsRow> kNone;
  if (!file.NodesMayBeMissing()) return kNone;
  return file.LostMessages().Of(folderNid).listed;
}

namespace {

// No more than `ids` messages.
LostCount CappedBy(uint64_t ids, LostCount lost) {
  lost.email = static_cast<uint32_t>(std::min<uint64_t>(lost.email, ids));
  lost.other = static_cast<uint32_t>(std::min<uint64_t>(lost.other, ids - lost.email));
  return lost;
}

// No more than the lost pages could have listed.
LostCount CappedByIdsLost(const NdbFile& file, LostCount lost) { return CappedBy(MessageIdsLost(file), lost); }

void Add(const LostCount& more, LostCount& to) {
  to.email = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{to.email} + more.email, UINT32_MAX));
  to.other = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{to.other} + more.other, UINT32_MAX));
}

void AddRows(const std::vector<ContentsRow>& rows, LostCount& to) {
  LostCount more;
  for (const ContentsRow& row : rows) ++(MayBeEmail(row) ? more.email : more.other);
  Add(more, to);
}

// What the folders found count of messages lost with pages of the node B-tree, as their
// unreadable counts and the conversion take them: the rows their contents tables list for lost
// ids, and their content counts beyond the messages found.
LostCount CountedByFoldersFound(const NdbFile& file) {
  LostCount counted;
  for (const NodeEntry& node : file.Nodes()) {
    if (!IsFolderNode(node.nid)) continue;
    AddRows(file.LostMessages().Of(node.nid).listed, counted);
    const size_t found = file.MessagesByFolder().MessagesOf(node.nid).size();
    Add(UnlistedLostMessages(file, node.nid, node.parentNid, found), counted);
  }
  return counted;
}

// The messages whose blocks survive beyond those `counted`, e-mail and other items apart, and
// no more than they are beyond them in all: a count by a folder's class may name as e-mail what
// its block names otherwise. No more than the lost pages' ids leave room for either.
LostCount FoundByBlocksBeyond(const NdbFile& file, const LostCount& counted) {
  // The lost ids leave room for none beyond those counted: the blocks are not searched.
  if (MessageIdsLost(file) <= uint64_t{counted.email} + counted.other) return {};
  const UnreferencedMessages& found = file.LostMessages().InUnreferencedBlocks();
  const LostCount beyond{found.email - std::min(found.email, counted.email),
                         found.other - std::min(found.other, counted.other)};
  const uint64_t all = std::min<uint64_t>(uint64_t{found.email} + found.other, MessageIdsLost(file));
  return CappedBy(all - std::min<uint64_t>(all, uint64_t{counted.email} + counted.other), beyond);
}

}  // namespace

LostCount UnlistedLostMessages(const NdbFile& file, uint32_t folderNid, uint32_t parentNid, size_t found) {
  if (file.LostNodeRanges().empty() || !HoldsItsMessages(folderNid)) return {};
  const uint32_t contentsNid = CompanionNid(folderNid, kNodeTypeContentsTable);
  const bool tableLost = file.LostWithAPage(contentsNid);
  if (!tableLost && !file.LostMessages().Of(folderNid).tableUnreadable) return {};
  const std::optional<ContentCountOf> count = ContentCount(file, folderNid, parentNid);
  if (!count) return {};
  LostCount lost;
  AddBeyondFound(*count, found, lost);
  return CappedByIdsLost(file, lost);
}

std::vector<const NodeEntry*> MessagesOfLostFolders(const NdbFile& file) {
  std::vector<const NodeEntry*> orphans;
  if (file.LostNodeRanges().empty()) return orphans;
  for (const NodeEntry& node : file.Nodes()) {
    const bool message = NodeType(node.nid) == kNodeTypeNormalMessage;
    if (message && file.LostWithAPage(node.parentNid)) orphans.push_back(&node);
  }
  return orphans;
}

LostFolderMessages LostMessagesOfLostFolders(const NdbFile& file) {
  LostFolderMessages lost;
  if (file.LostNodeRanges().empty()) return lost;
  // A lost folder whose contents table survived names its lost messages there.
  std::set<uint32_t> counted;
  for (const NodeEntry& node : file.Nodes()) {
    if (NodeType(node.nid) != kNodeTypeContentsTable) continue;
    const uint32_t folderNid = CompanionNid(node.nid, kNodeTypeNormalFolder);
    if (!file.LostWithAPage(folderNid)) continue;
    const LostMessageIndex::FolderLoss& loss = file.LostMessages().Of(folderNid);
    if (loss.tableUnreadable) continue;
    counted.insert(folderNid);
    lost.listed.insert(lost.listed.end(), loss.listed.begin(), loss.listed.end());
  }
  // The others by the counts their parents' hierarchy tables give.
  std::map<uint32_t, uint64_t> orphansByFolder;
  for (const NodeEntry* orphan : MessagesOfLostFolders(file)) ++orphansByFolder[orphan->parentNid];
  for (const NodeEntry& node : file.Nodes()) {
    if (NodeType(node.nid) != kNodeTypeHierarchyTable) continue;
    for (const auto& [nid, count] : ContentCounts(file, node)) {
      if (!HoldsItsMessages(nid) || !file.LostWithAPage(nid) || !counted.insert(nid).second) continue;
      AddBeyondFound(count, orphansByFolder[nid], lost.unlisted);
    }
  }
  lost.unlisted = CappedByIdsLost(file, lost.unlisted);
  // Messages that no table or count names, of folders lost or found.
  LostCount named = CountedByFoldersFound(file);
  AddRows(lost.listed, named);
  Add(lost.unlisted, named);
  lost.byBlocksAlone = FoundByBlocksBeyond(file, named);
  Add(lost.byBlocksAlone, lost.unlisted);
  return lost;
}

}  // namespace ndb
