// Filing the orphan and recovered items of an open into the virtual folders below
// "Recovered Items".
#include <chrono>
#include <cstdio>
#include <new>
#include <string_view>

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

constexpr uint8_t kItemTypeFolder = 14;
const wchar_t kRecoveredItemsName[] = L"Recovered Items";

// Message classes of mail and of the reports and receipts about it; no class at all passes
// too.
bool IsMailMessageClass(std::string_view messageClass) {
  return messageClass.empty() || messageClass == "IPM" || messageClass.starts_with("IPM.") ||
         messageClass.starts_with("IPC.") || messageClass.starts_with("REPORT.");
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
  if (orphanItemCount <= 0 && recoveredItemCount <= 0) return;

  const Clock::time_point start = Clock::now();
  recoveredFolderIndex = AppendVirtualFolder(folders.empty() ? -1 : 0, kRecoveredItemsName, 0);
  if (recoveredFolderIndex < 0) return;
  folders[recoveredFolderIndex].path = kRecoveredItemsName;
  std::vector<uint32_t> chain;
  if (orphanItemCount > 0)
    recoveredMailCount += ClassifyOutOfTreeItems(brantic::kSourceOrphan, orphanItemCount, chain);
  if (recoveredItemCount > 0) {
    recoveredMailCount +=
        ClassifyOutOfTreeItems(brantic::kSourceRecovered, recoveredItemCount, chain);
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

int32_t PstArchive::ClassifyOutOfTreeItems(uint8_t sourceKind, int32_t count,
                                           std::vector<uint32_t>& chain) {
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
        itemType == kItemTypeFolder) {
      const uint32_t identifier = GetItemIdentifier(calls, item.get());
      if (identifier != 0) {
        parentByIdentifier[identifier] = GetItemParentIdentifier(calls, item.get());
        const std::wstring name = Utf8ToWide(calls.ReadFolderName(item.get(), mailboxFileSize_));
        if (!name.empty()) folderNameByIdentifier[identifier] = name;
      }
    }
    if (cancelRequested || !ReportStage("out_of_tree_shape", number + 1, count)) break;
  }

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
    item.reset();
    if (calls.damaged()) break;

    // A message the folder walk reached is listed there already. libpff may still find an
    // item whose folder the walk could not reach; that one is filed.
    if (row.identifier != 0 && folderByIdentifier.contains(row.parentIdentifier)) {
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
      PstFolderInfo& folder = folders[folderIndex];
      folder.messageCount = static_cast<int32_t>(folder.cacheIndices.size());
      folder.loadedCount = folder.messageCount;
      ++filed;
    }
    if (!ReportStage("out_of_tree_meta", number + 1, count)) break;
  }

  char text[128];
  std::snprintf(text, sizeof(text), "%s: items=%d mail=%d in_tree=%d",
                sourceKind == brantic::kSourceOrphan ? "orphans" : "recovered", count, filed,
                inTree);
  PstLog("out_of_tree", text);
  return filed;
}
