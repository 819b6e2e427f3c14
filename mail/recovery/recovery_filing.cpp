// Filing the orphan and recovered items of an open into the virtual folders below
// "Recovered Items".
#include <chrono>
#include <cstdio>
#include <new>
#include <string_view>
#include <utility>

#include "mail/archive/damage_flags.h"
#include "mail/archive/pst_archive.h"
#include "mail/helpers/wide_text.h"
#include "mail/log/pst_log.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"

using brantic::PstMessageInfo;

namespace {

using Clock = std::chrono::steady_clock;

const wchar_t kRecoveredItemsName[] = L"Recovered Items";

// Message classes of mail and of the reports and receipts about it; no class at all passes
// too.
bool IsMailMessageClass(std::string_view messageClass) {
  return messageClass.empty() || messageClass == "IPM" || messageClass.starts_with("IPM.") ||
         messageClass.starts_with("IPC.") || messageClass.starts_with("REPORT.");
}

const char* SourceName(uint8_t sourceKind) {
  switch (sourceKind) {
    case brantic::kSourceOrphan: return "orphans";
    case brantic::kSourceRecovered: return "recovered";
    default: return "unreached";
  }
}

// A row without any of the properties the message list shows holds nothing worth filing.
bool IsEmptyRow(const PstMessageInfo& row) {
  return row.subject.empty() && row.senderName.empty() && row.senderAddress.empty() &&
         row.displayTo.empty() && row.size == 0 && row.deliveryTime == 0 && !row.hasAttachments;
}

}  // namespace

void PstArchive::SummarizeRecovery() {
  recoveredMailCount = 0;
  rejectedItemCount = 0;
  recoveredFolderIndex = -1;
  lostFoundFolderIndex = -1;
  recoveredFolderByIdentifier.clear();
  parentByIdentifier.clear();
  folderNameByIdentifier.clear();
  // What the folder walk left out is still in libpff's item tree.
  if (recoverOnOpen && TreeWalkMissedFolders()) CollectUnreachedItems();
  const auto unreachedCount = static_cast<int32_t>(unreachedItems.size());
  if (orphanItemCount <= 0 && recoveredItemCount <= 0 && unreachedCount <= 0) return;

  const Clock::time_point start = Clock::now();
  recoveredFolderIndex = AppendVirtualFolder(folders.empty() ? -1 : 0, kRecoveredItemsName, 0);
  if (recoveredFolderIndex < 0) return;
  folders[recoveredFolderIndex].path = kRecoveredItemsName;
  // Every source's folders first, so that mail of one source finds the folders of another.
  const std::pair<uint8_t, int32_t> sources[] = {{brantic::kSourceOrphan, orphanItemCount},
                                                  {brantic::kSourceRecovered, recoveredItemCount},
                                                  {brantic::kSourceUnreached, unreachedCount}};
  for (const auto& [kind, count] : sources) {
    if (count > 0) RecordOutOfTreeFolders(kind, count);
  }
  std::vector<uint32_t> chain;
  std::set<uint32_t> filed;  // one item may come from more than one source
  for (const auto& [kind, count] : sources) {
    if (count > 0) recoveredMailCount += ClassifyOutOfTreeItems(kind, count, chain, filed);
  }
  if (recoveredMailCount == 0 &&
      recoveredFolderIndex == static_cast<int32_t>(folders.size()) - 1) {
    folders.pop_back();
    recoveredFolderIndex = -1;
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  char text[224];
  std::snprintf(text, sizeof(text),
                "orphans=%d scanned=%d mail=%d rejected=%d folders=%zu lost_found=%s ms=%llu",
                orphanItemCount, recoveredItemCount, recoveredMailCount, rejectedItemCount,
                recoveredFolderByIdentifier.size(), lostFoundFolderIndex >= 0 ? "yes" : "no",
                static_cast<unsigned long long>(elapsed));
  PstLog("recover", text);
}

void PstArchive::RecordOutOfTreeFolders(uint8_t sourceKind, int32_t count) {
  const LibpffApi& api = GetLibpffApi();
  GuardedPffCalls calls = Calls("out_of_tree");
  const auto getItem = [&](int32_t number, PffItem& item) {
    return GetMessageItem(calls, nullptr, sourceKind, number, item.out());
  };

  // Shape: the parents and names of the folders among the items.
  for (int32_t number = 0; number < count && !calls.damaged(); ++number) {
    PffItem item(calls);
    uint8_t itemType = 0;
    if (getItem(number, item) && calls.Call(api.libpff_item_get_type, item.get(), &itemType) &&
        itemType == brantic::kItemTypeFolder) {
      const uint32_t identifier = GetItemIdentifier(calls, item.get());
      if (identifier != 0) {
        parentByIdentifier[identifier] =
            OutOfTreeParent(identifier, GetItemParentIdentifier(calls, item.get()));
        const std::wstring name = Utf8ToWide(calls.ReadFolderName(item.get(), mailboxFileSize_));
        if (!name.empty()) folderNameByIdentifier[identifier] = name;
      }
    }
    if (cancelRequested || !ReportStage("out_of_tree_shape", number + 1, count)) break;
  }
}

int32_t PstArchive::ClassifyOutOfTreeItems(uint8_t sourceKind, int32_t count,
                                           std::vector<uint32_t>& chain,
                                           std::set<uint32_t>& filedIdentifiers) {
  const LibpffApi& api = GetLibpffApi();
  GuardedPffCalls calls = Calls("out_of_tree");
  const auto getItem = [&](int32_t number, PffItem& item) {
    return GetMessageItem(calls, nullptr, sourceKind, number, item.out());
  };

  // Mail: the e-mail items that are not in the tree, each filed below "Recovered Items".
  int32_t filed = 0;
  int32_t inTree = 0;
  for (int32_t number = 0; number < count && !calls.damaged(); ++number) {
    PffItem item(calls);
    uint8_t itemType = 0;
    if (!getItem(number, item) || !calls.Call(api.libpff_item_get_type, item.get(), &itemType) ||
        !brantic::IsMailItemType(itemType)) {
      continue;
    }
    PstMessageInfo row;
    std::string messageClass;
    try {
      FillMessageInfo(calls, item.get(), recoveredFolderIndex, number, itemType, row);
      messageClass = ReadMessageString(calls, item.get(), brantic::kPropertyMessageClass,
                                       mailboxFileSize_);
    } catch (const std::bad_alloc&) {
      continue;
    }
    row.flags |= brantic::kDamageRecoveredItem;
    row.sourceKind = sourceKind;
    row.fromVirtualFolder = true;
    row.parentIdentifier = OutOfTreeParent(row.identifier, row.parentIdentifier);
    item.reset();
    if (calls.damaged()) break;

    // A message libpff finds by its identifier is listed in the tree already, unless its
    // folder is known and the folder walk did not reach it.
    if (row.identifier != 0 && filedIdentifiers.contains(row.identifier)) {
      ++inTree;
      continue;
    }
    if (row.identifier != 0 &&
        (row.parentIdentifier == 0 || folderByIdentifier.contains(row.parentIdentifier))) {
      PffItem found(calls);
      if (calls.Call(api.libpff_file_get_item_by_identifier, file, row.identifier, found.out()) &&
          found) {
        ++inTree;
        continue;
      }
    }
    if (IsEmptyRow(row) || !IsMailMessageClass(messageClass)) {
      ++rejectedItemCount;
      continue;
    }
    chain.clear();
    int32_t folderIndex = RepairTree(row.parentIdentifier, chain);
    if (folderIndex < 0) folderIndex = recoveredFolderIndex;
    row.folderIndex = folderIndex;
    if (AppendRow(folderIndex, row)) {
      if (row.identifier != 0) filedIdentifiers.insert(row.identifier);
      PstFolderInfo& folder = folders[folderIndex];
      folder.messageCount = static_cast<int32_t>(folder.cacheIndices.size());
      folder.loadedCount = folder.messageCount;
      ++filed;
    }
    if (!ReportStage("out_of_tree_meta", number + 1, count)) break;
  }

  char text[128];
  std::snprintf(text, sizeof(text), "%s: items=%d mail=%d in_tree=%d",
                SourceName(sourceKind), count, filed,
                inTree);
  PstLog("out_of_tree", text);
  return filed;
}
