// The fast open: the folder table and its counts from the file's node database, and the
// library's file opened only when a road first needs a folder item.
#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <string>

#include "mail/archive/pst_archive.h"
#include "mail/archive/pst_open_timings.h"
#include "mail/helpers/wide_text.h"
#include "mail/log/pst_log.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/folder_tree.h"
#include "mail/ndb/ndb_file.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds elapsed since start; any fraction is truncated.
uint64_t MillisecondsSince(Clock::time_point start) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Name given to a top-level folder whose own name is empty.
const wchar_t kUnnamedRootFolder[] = L"(folder)";

}  // namespace

bool PstArchive::TreeFromNodeDatabaseServes() const {
  // Eager opens read every row through the library; the recovery options need its scan.
  return treeFromNodeDatabase && lazy && !recoverOnOpen && !mergeRecoveredItems;
}

// Opens the node database and builds the folder table from it. The library's file is left closed
// until RequireLibraryFile needs it. On any refusal all state built here is undone and false is
// returned. finalError is set only for a damaged root or a missing root folder and is otherwise
// left as the caller had it.
bool PstArchive::OpenFromNodeDatabase(const fs::path& filePath, std::string& finalError) {
  const Clock::time_point start = Clock::now();
  std::string refusal;
  bool rootDamaged = false;
  try {
    nodeDatabase = ndb::NdbFile::Open(filePath, refusal, &rootDamaged);
    bool anythingRead = false;
    // A header checksum mismatch alone does not refuse the open. It refuses only when nothing was
    // read and no earlier refusal was set.
    if (nodeDatabase && !BuildFoldersFromNodeDatabase(*nodeDatabase, anythingRead)) refusal = "folder tree unusable";
    if (nodeDatabase && nodeDatabase->Header().checksumMismatch) {
      headerDamaged = true;
      if (refusal.empty() && !anythingRead) refusal = "damaged file header, nothing readable";
    }
  } catch (const std::exception& error) {
    // An exception becomes the refusal text, so it goes through the same cleanup as any other
    // refusal.
    refusal = error.what();
  }
  if (!refusal.empty()) {
    PstLog("ndb", ("node database not used: " + refusal).c_str());
    // The library's walk of such a file finds nothing either, after minutes on a large one.
    if (rootDamaged) finalError = "Cannot open the file: " + refusal + ".";
    // Nor a root folder the node database does not have.
    if (nodeDatabase && !nodeDatabase->FindNode(ndb::kRootFolderNid)) finalError = kNoRootFolderText;
    // Tables and indices are emptied so a fallback open starts from nothing built here.
    nodeDatabase.reset();
    folders.clear();
    folderByIdentifier.clear();
    lostAndFoundMessages_.clear();
    recoveredFolderIndex = -1;
    lostFoundFolderIndex = -1;
    return false;
  }
  if (headerDamaged) PstLog("ndb", "damaged file header: opened on what could be read");
  path = filePath;
  isOpen = true;
  cancelRequested = false;
  ReportStage("tree", folders.size(), 0);

  PstOpenTimings timings;
  timings.fileOpenMs = MillisecondsSince(start);
  timings.folders = folders.size();
  timings.lazy = lazy;
  RecordOpenTimings(timings);
  return true;
}

// Returns 0 unless the file reports that nodes may be missing. Otherwise it adds lost contents
// rows that may be e-mail to lost e-mail counted from folder.messageCount, capping the sum at
// INT32_MAX. For example, 3 listed plus 2 unlisted gives 5.
int32_t PstArchive::LostMessageCount(const ndb::NdbFile& database, const PstFolderInfo& folder,
                                     uint32_t parentNid) const {
  if (!database.NodesMayBeMissing()) return 0;
  // Only what the list would show: items of other classes hold no row there.
  const std::vector<ndb::ContentsRow>& lost = ndb::LostMessagesOf(database, folder.identifier);
  const auto listed = static_cast<size_t>(std::count_if(lost.begin(), lost.end(), ndb::MayBeEmail));
  // Items of other classes the list never shows.
  const uint32_t unlisted = ndb::UnlistedLostMessages(database, folder.identifier, parentNid,
                                                      static_cast<size_t>(folder.messageCount))
                                .email;
  if (listed > 0) {
    PstLog("ndb", ("folder_index=" + std::to_string(folder.index) + " " + std::to_string(listed) +
                   " messages lost with unreadable pages of the node B-tree")
                      .c_str());
  }
  if (unlisted > 0) {
    PstLog("ndb", ("folder_index=" + std::to_string(folder.index) + " " + std::to_string(unlisted) +
                   " messages lost with its contents table on unreadable pages of the node B-tree,"
                   " counted from its content count")
                      .c_str());
  }
  return static_cast<int32_t>(std::min<size_t>(listed + unlisted, INT32_MAX));
}

// Adds one folder per summary in the order ListFolderTree returns them. It fails as soon as one
// add fails, or when no folder results. anythingRead becomes true only if some folder read from
// its own node has a name.
bool PstArchive::BuildFoldersFromNodeDatabase(const ndb::NdbFile& database, bool& anythingRead) {
  anythingRead = false;
  // The messages of folders lost there are filed in "Lost&Found"; those lost with them are its
  // unreadable ones.
  uint32_t lostWithFolders = 0;
  // Lost node ranges are the only sign of lost folders: without them, Lost&Found gets no messages
  // and no unreadable count.
  if (!database.LostNodeRanges().empty()) {
    lostAndFoundMessages_ = ndb::MessagesOfLostFolders(database);
    const ndb::LostFolderMessages lost = ndb::LostMessagesOfLostFolders(database);
    // Lost messages of lost folders that may be e-mail, plus the unlisted ones counted as e-mail.
    lostWithFolders = static_cast<uint32_t>(std::count_if(lost.listed.begin(), lost.listed.end(), ndb::MayBeEmail)) +
                      lost.unlisted.email;
    PstLog("ndb", (std::to_string(database.LostNodeRanges().size()) +
                   " ranges of node ids lost with unreadable pages of the node B-tree, " +
                   std::to_string(lostAndFoundMessages_.size()) + " messages of folders lost there found, " +
                   std::to_string(lostWithFolders) + " more lost with them, " +
                   std::to_string(lost.byBlocksAlone.email) + " of which known by their blocks alone")
                      .c_str());
  }
  const std::vector<ndb::FolderSummary> tree = ndb::ListFolderTree(database);
  if (!database.FindNode(ndb::kRootFolderNid)) {
    PstLog("tree", "root folder unreachable - continuing on the folders found below \"Recovered Items\"");
  }
  // Running count of node children per folder index, used to give each child its ordinal.
  std::vector<int32_t> subFolders(tree.size(), 0);
  folders.reserve(tree.size());
  // Each entry adds one folder: positions in the list are the folders' indices.
  for (const ndb::FolderSummary& summary : tree) {
    // summary.parentIndex is used as a folder index, and AddNodeDatabaseFolder reads
    // folders[parentIndex], so each parent must come before its children in the tree list.
    if (!AddNodeDatabaseFolder(database, summary, summary.parentIndex, subFolders)) return false;
    // A folder's name is read from its properties: counts come from the trees alone.
    anythingRead = anythingRead || (summary.place == ndb::FolderPlace::kNode && !summary.name.empty());
  }
  // When lost messages were counted but the tree built no Lost&Found, Recovered Items is added
  // under folder 0 if it is missing, then Lost&Found under Recovered Items.
  if (lostWithFolders > 0 && lostFoundFolderIndex < 0) {
    // No message or folder of the lost folders was found: "Lost&Found" is made for their count.
    ndb::FolderSummary place{.name = ndb::kRecoveredItemsFolderName, .place = ndb::FolderPlace::kRecoveredItems};
    if (recoveredFolderIndex < 0 && !AddNodeDatabaseFolder(database, place, 0, subFolders)) return false;
    place = {.name = ndb::kLostAndFoundFolderName, .place = ndb::FolderPlace::kLostAndFound};
    if (!AddNodeDatabaseFolder(database, place, recoveredFolderIndex, subFolders)) return false;
  }
  // Lost&Found's unreadable count is set to lostWithFolders, capped at INT32_MAX, replacing
  // whatever the add gave it.
  if (lostFoundFolderIndex >= 0) {
    folders[static_cast<size_t>(lostFoundFolderIndex)].unreadableMessages =
        static_cast<int32_t>(std::min<uint32_t>(lostWithFolders, INT32_MAX));
  }
  return !folders.empty();
}

// A summary that does not come from a node becomes a virtual folder, either Recovered Items or
// Lost&Found, with an unknown ordinal. Any other summary is appended as a new record at the end of
// folders.
bool PstArchive::AddNodeDatabaseFolder(const ndb::NdbFile& database, const ndb::FolderSummary& summary,
                                       int32_t parentIndex, std::vector<int32_t>& subFolders) {
  const std::wstring name = Utf8ToWide(summary.name);
  if (summary.place != ndb::FolderPlace::kNode) {
    // "Lost&Found" is placed in "Recovered Items", added before it.
    const bool recovered = summary.place == ndb::FolderPlace::kRecoveredItems;
    const int32_t index = recovered ? AppendVirtualFolder(parentIndex, name, 0) : LostAndFoundFolder();
    // A negative index fails the whole build.
    if (index < 0) return false;
    PstFolderInfo& folder = folders[static_cast<size_t>(index)];
    folder.ordinal = kOrdinalUnknown;
    if (recovered) {
      recoveredFolderIndex = index;
      folder.path = name;
      return true;
    }
    // Lost&Found is left incomplete, and its count comes from the summary.
    folder.complete = false;
    folder.messageCount = static_cast<int32_t>(std::min<uint32_t>(summary.messageCount, INT32_MAX));
    PstLog("ndb", ("folder_index=" + std::to_string(index) + " " + std::to_string(folder.messageCount) +
                   " messages of folders lost with unreadable pages of the node B-tree filed in Lost&Found")
                      .c_str());
    return true;
  }
  PstFolderInfo record;
  // The index is the current size, so it equals the record's position once pushed, and
  // folderByIdentifier maps nid to that position.
  record.index = static_cast<int32_t>(folders.size());
  record.identifier = summary.nid;
  record.parentIndex = parentIndex;
  if (parentIndex >= 0) {
    const PstFolderInfo& parent = folders[static_cast<size_t>(parentIndex)];
    // Below a folder made here the library cannot follow the ordinals: found by identifier.
    record.ordinal = parent.isVirtual ? kOrdinalUnknown : subFolders[static_cast<size_t>(parentIndex)]++;
    record.inLostAndFound = parent.inLostAndFound;
  }
  record.name = name;
  if (record.name.empty()) {
    record.name = record.parentIndex < 0 ? kUnnamedRootFolder : MakeUnnamedFolderName(summary.nid);
  }
  // A child's path is the parent's path, a backslash, then its name, for example Inbox\Sub.
  record.path = record.parentIndex < 0
                    ? record.name
                    : folders[static_cast<size_t>(record.parentIndex)].path + L"\\" + record.name;
  record.messageCount = static_cast<int32_t>(std::min<uint32_t>(summary.messageCount, INT32_MAX));
  record.unreadableMessages = LostMessageCount(database, record, summary.parentNid);
  // A duplicate nid fails the whole build before the record is pushed, so folders and
  // folderByIdentifier stay in step.
  if (!folderByIdentifier.emplace(summary.nid, record.index).second) return false;
  folders.push_back(std::move(record));
  return true;
}

// True for every non-virtual folder and for Lost&Found while the node database is open.
// folderIndex must be valid, since folders is indexed before any check.
bool PstArchive::ListsNodeDatabaseMessages(int32_t folderIndex) const {
  return nodeDatabase && (!folders[static_cast<size_t>(folderIndex)].isVirtual || folderIndex == lostFoundFolderIndex);
}

// Lost&Found uses its own sorted list; any other folder uses the node database's per-folder
// message list, looked up by identifier. This needs nodeDatabase to be set.
std::span<const ndb::NodeEntry* const> PstArchive::FolderMessageNodes(int32_t folderIndex) const {
  if (folderIndex == lostFoundFolderIndex) return lostAndFoundMessages_;
  return nodeDatabase->MessagesByFolder().MessagesOf(folders[static_cast<size_t>(folderIndex)].identifier);
}

// Opens the library's file the first time it is needed. A failure is kept in libraryOpenError_, so
// later calls return false without trying again.
bool PstArchive::RequireLibraryFile() {
  if (file != nullptr) return true;
  if (!isOpen || !nodeDatabase || IsLibraryFaulted() || !libraryOpenError_.empty()) return false;
  PstOpenTimings timings;
  std::string errorText;
  if (!OpenLibraryFile(path, errorText, timings)) {
    // An empty error text is replaced so that the stored error never reads as no error.
    libraryOpenError_ = errorText.empty() ? "Folder item unavailable." : errorText;
    PstLog("open", ("late library open failed: " + libraryOpenError_).c_str());
    return false;
  }
  ReadOrphanItemCount();
  return true;
}

// Text chosen in order: a library fault first, then the stored open error, then a generic message.
std::string PstArchive::FolderItemFailureText() const {
  if (IsLibraryFaulted()) return kLibraryFaultedText;
  if (!libraryOpenError_.empty()) return libraryOpenError_;
  return "Folder item unavailable.";
}
