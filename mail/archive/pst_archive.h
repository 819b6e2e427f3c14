// One opened PST or OST file: the libpff file, its folder table, its message cache, and what
// the shell's threads need to share them: one mutex, a busy counter and a cancel flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_api.h"
#include "mail/archive/mailbox_file_check.h"
#include "mail/archive/pst_folder_info.h"
#include "mail/archive/pst_message_info.h"
#include "mail/archive/position_slices.h"
#include "mail/export/pwx_attachment.h"

class PffItem;
struct PstOpenTimings;
namespace ndb {
class NdbFile;
class MessageObject;
class MessageRowReader;
struct NodeEntry;
struct FolderSummary;
struct MessageBodies;
}
namespace brantic {
struct PstMessage;
}

// Called once per fully loaded message of a full-message walk; false ends the walk.
using PstFullMessageCallback =
    std::function<bool(const brantic::PstMessageInfo& row, brantic::PstMessage& message)>;

// Stage observer: stage name, done and total counts; answers false to cancel.
using PstProgressObserver = std::function<bool(const char* stage, uint64_t done, uint64_t total)>;

// The error of every road that would read a file on which the library faulted earlier.
inline constexpr const char* kLibraryFaultedText =
    "The PST library faulted on damaged data in this file; it is no longer read.";

// The error of an open of a file whose header fails its checksum and holds nothing readable.
inline constexpr const char* kDamagedFileHeaderText = "Cannot open the file: damaged file header.";
inline constexpr const char* kRootOutsideFileText = "Cannot open the file: a B-tree root lies outside the file.";
// What the status line says after opening a file whose header fails its checksum.
inline constexpr const char* kDamagedHeaderNotice =
    "The file header is damaged: the folders and messages that could be read are shown.";

// The error of an open of a file whose root folder is missing, with nothing else to place.
inline constexpr const char* kNoRootFolderText = "No root folder in PST.";

// The error of a preview of a message that has no HTML, plain text or RTF body.
inline constexpr const char* kNoMessageBodyText = "Message has no HTML or plain text body.";

// "noname_" and the identifier as eight lower-case hexadecimal digits.
std::wstring MakeUnnamedFolderName(uint32_t identifier);

class PstArchive {
 public:
  PstArchive();
  ~PstArchive();
  PstArchive(const PstArchive&) = delete;
  PstArchive& operator=(const PstArchive&) = delete;

  // Open and close.
  bool Open(const std::filesystem::path& path, std::string& errorText, bool lazy);
  void Close();
  void ReleaseFolderCursor();
  // Releases the kept folder item unless the mutex is held now; false when it was held.
  bool TryReleaseFolderCursor();
  bool ReportStage(const char* stage, uint64_t done, uint64_t total);
  void Cancel();
  // True once the library faulted on the open file: from then on nothing calls the library
  // for it, Close included, and each road fails with kLibraryFaultedText, counts 0 or finds
  // nothing.
  bool IsLibraryFaulted() const { return libraryFaulted_.load(); }

  // The messages the folders count as unreadable so far: lost with pages of the node index,
  // or met damaged in their own data. Only while no thread reads the archive.
  int64_t UnreadableMessageCount() const;
  // Adds to the folders' unreadable counts the messages, not counted yet, whose own data was
  // listed on a page of the block B-tree that cannot be read, as the list would meet them; over
  // the node database, after the open, reading only the pages of the block B-tree. Yields to
  // busy work and ends early once `stop` is set (a later call goes on from there). Returns
  // the messages the folders count unreadable after it.
  int64_t CountMessagesOnLostBlockPages(const std::atomic<bool>& stop);

  // Folder tree. The caller of OpenFolderItem holds the mutex and frees the item it gets.
  bool OpenFolderItem(int32_t folderIndex, LibpffItem** item);

  // Message rows, counts and pages.
  void FillMessageInfo(LibpffItem* message, int32_t folderIndex, int32_t position, uint8_t itemType,
                       brantic::PstMessageInfo& row);
  bool GetMessageItem(LibpffItem* folderItem, uint8_t sourceKind, int32_t position,
                      LibpffItem** item);
  int32_t CountFolderMessages(LibpffItem* folderItem, int32_t folderIndex);
  int32_t GetFolderMessageCount(int32_t folderIndex);
  bool LoadMessagePage(int32_t folderIndex, int32_t start, int32_t maximum, int32_t& next,
                       std::vector<brantic::PstMessageInfo>& page, std::string& errorText,
                       bool keepOpen);
  // Moves the page's rows into the cache.
  int32_t AppendMessagePage(int32_t folderIndex, std::vector<brantic::PstMessageInfo> page,
                            int32_t next);
  // The same without waiting: nothing, and the page's rows left where they are, when the
  // mutex is held (by an export, a preview or a page read), so the window's thread never
  // blocks on it.
  std::optional<int32_t> TryAppendMessagePage(int32_t folderIndex,
                                              std::vector<brantic::PstMessageInfo>& page,
                                              int32_t next);
  int32_t AppendFolderMessages(int32_t folderIndex,
                               const std::vector<brantic::PstMessageInfo>& rows);
  int32_t GetLoadedMessageCount(int32_t folderIndex) const;
  bool IsFolderFullyLoaded(int32_t folderIndex) const;
  std::vector<int32_t> GetFolderMessageIndices(int32_t folderIndex) const;
  bool LoadAllFolderMessages(int32_t folderIndex, std::string& errorText);

  // Attachments. ReadAttachments runs with the mutex held by its caller, who has checked that
  // the library reads attachments; it hands each attachment with data, and a marker record
  // for each attached item it passes over, to the sink and adds what it met to *damageFlags
  // when given. False when the library faulted: the caller then stops its walk and makes no
  // further libpff call in it.
  bool ReadAttachments(LibpffItem* message, const PstAttachmentSink& sink, uint32_t* damageFlags);
  // Whether a walk through the library passes over the positions that the folder's contents
  // table lists as never e-mail, without opening them.
  enum class ListedNonMail { kPassOver, kOpen };
  // Walks the e-mail messages of one folder under the busy counter and the mutex: the message
  // callback decides per message, the sink receives the attachments of processed messages.
  // A Stop answer ends the walk, which still succeeds. A library fault ends it with
  // kLibraryFaultedText; what was handed over before the fault stands. A folder is
  // walked over the node database when the archive has one; there, data of
  // more than `streamAbove` bytes reach the sink piece by piece (PwxAttachment::readPieces),
  // and data held whole are read into strings from `buffers` when given. A message whose data
  // are damaged there is not read through the library: the sink gets a marker record
  // (PwxAttachment::damaged) after what was read before the damage; a message whose row is
  // damaged reaches the message callback with a row marked kDamageEmptyRow that holds what the
  // folder's contents table has of it (subject, date), and so do, after the folder's positions
  // and without one (messageIndex -1), the messages the table lists whose nodes were lost with
  // a page of the node B-tree. A preview waiting for the archive is let in between messages,
  // after each attachment and between the pieces of streamed data, and while the sink runs a
  // wait through PwxAttachment::WaitAside.
  static constexpr uint64_t kNoStreaming = UINT64_MAX;
  bool ForEachFolderMessage(int32_t folderIndex, const PstMessageCallback& onMessage,
                            const PstAttachmentSink& onAttachment, std::string& errorText,
                            ListedNonMail listedNonMail = ListedNonMail::kPassOver,
                            uint64_t streamAbove = kNoStreaming, const PstAttachmentBuffers& buffers = {});
  bool ReadMessageAttachments(const brantic::PstMessageInfo& row, const PstAttachmentSink& sink,
                              std::string& errorText);
  // Walks a folder like ForEachFolderMessage, but hands each processed message over fully
  // loaded instead of its attachments; false from the callback ends the walk, which still
  // succeeds. Without a full-message callback processed messages are not loaded.
  bool ForEachFolderFullMessage(int32_t folderIndex, const PstMessageCallback& onMessage,
                                const PstFullMessageCallback& onFullMessage,
                                std::string& errorText);
  // Loads the message an attachment holds and writes it as an ".eml" attachment into
  // `output`, with the mutex held by the caller; adds its damage bits to *damageFlags when
  // given. False at the fourth level of nesting, without an attached item, or when no text
  // was written.
  bool ExportEmbeddedMessage(LibpffItem* attachment, brantic::PwxAttachment& output,
                             uint32_t* damageFlags);
  // The same for an attached message read from the node database; raises ndb::FormatError or
  // ndb::UnsupportedValue when it cannot be read there.
  bool ExportNodeDatabaseEmbeddedMessage(const ndb::MessageObject& attached, brantic::PwxAttachment& output,
                                         uint32_t* damageFlags);
  // What the node database's road makes of attached messages to export: an ".eml" attachment
  // through ExportNodeDatabaseEmbeddedMessage, and on failure a passed-over record with the
  // attachment-incomplete bit added to *damageFlags when given.
  std::function<bool(const ndb::MessageObject&, brantic::PwxAttachment&)> NodeDatabaseAttachedMessageExport(
      uint32_t* damageFlags);

  // Full message record. LoadMessage fills the record from an open message item with the
  // mutex held by its caller, who has set the record's folder and message index, damage flags
  // and virtual-folder mark, and frees the item afterwards. It keeps what was read before a
  // library fault and then answers false: the file is then faulted (IsLibraryFaulted) and
  // the caller gives the item up without freeing it.
  bool LoadMessage(LibpffItem* message, brantic::PstMessage& record);
  // Loads the message of one row under the busy counter and the mutex; on failure "Archive is
  // not open.", "Folder item unavailable." or "Message not found in folder.".
  bool LoadMessageForRow(const brantic::PstMessageInfo& row, brantic::PstMessage& record,
                         std::string& errorText);

  // Message preview page "preview.html" in a fresh folder under the work folder. A message
  // without a body fails with kNoMessageBodyText unless `bodilessPage` is given: it then gets
  // a page of its header block and attachment names, and *bodilessPage says so.
  // A page the work folder's disk refused gives that disk's error in *writeError and the
  // file or folder refused in *refusedPath.
  bool WriteMessagePreview(const brantic::PstMessageInfo& row, std::filesystem::path& pagePath,
                           std::filesystem::path& folderPath, std::string& errorText,
                           bool* bodilessPage = nullptr, std::error_code* writeError = nullptr,
                           std::filesystem::path* refusedPath = nullptr);
  bool WriteMessagePreviewAt(int32_t cacheIndex, std::filesystem::path& pagePath,
                             std::filesystem::path& folderPath, std::string& errorText,
                             bool* bodilessPage = nullptr, std::error_code* writeError = nullptr,
                             std::filesystem::path* refusedPath = nullptr);

  // Locking protocol. Counting and paging yield to work that raised the busy counter:
  // they wait while it is above zero, then lock.
  std::unique_lock<std::mutex> LockAfterBusyWork();
  // Export and preview go first: the counter is raised before the lock is taken and lowered
  // after it is released.
  class PriorityLock {
   public:
    explicit PriorityLock(PstArchive& archive);
    ~PriorityLock();
    PriorityLock(const PriorityLock&) = delete;
    PriorityLock& operator=(const PriorityLock&) = delete;
    // Between two steps of long work (a folder's export walk): when other priority work (a
    // preview) waits for the archive, the mutex is left to it and taken again once none
    // waits, so that it does not wait for the whole folder.
    void LetWaitingWorkIn();
    // Runs `wait`, a wait of the long work on something other than the archive (a full write
    // queue), with the mutex left to other work meanwhile; it is taken again afterwards.
    void LeaveWhile(const std::function<void()>& wait);

   private:
    PstArchive& archive_;
  };

  std::filesystem::path path;  // empty when closed
  bool isOpen = false;
  bool lazy = false;
  bool countAttachments = false;
  bool recoverOnOpen = false;
  bool mergeRecoveredItems = false;
  bool countFoldersFirst = false;
  int64_t totalMessages = 0;
  int64_t visitedMessages = 0;
  int32_t folderTotal = 0;
  uint8_t recoveryFlags = 1;
  int32_t recoveredItemCount = 0;
  int32_t orphanItemCount = 0;
  int32_t recoveredMailCount = 0;
  int32_t rejectedItemCount = 0;
  int32_t recoveredFolderIndex = -1;
  int32_t lostFoundFolderIndex = -1;
  bool tolerantMessages = false;
  bool exportEmbeddedMessages = false;
  bool isCorrupted = false;
  // The file's header fails its checksum; the open kept what the node database could read.
  bool headerDamaged = false;
  uint32_t rowFlags = 0;
  std::map<uint32_t, int32_t> folderByIdentifier;
  std::map<uint32_t, int32_t> recoveredFolderByIdentifier;
  std::map<uint32_t, uint32_t> parentByIdentifier;
  std::map<uint32_t, std::wstring> folderNameByIdentifier;
  // Identifiers of the items of libpff's item tree that the folder walk did not reach, and
  // the parent each was found under.
  std::vector<uint32_t> unreachedItems;
  std::map<uint32_t, uint32_t> unreachedParentByIdentifier;
  PstProgressObserver observer;
  std::atomic<bool> cancelRequested{false};
  // A lazy open without the recovery options reads the folder table and its counts from the
  // file's node database when its reader accepts the file; the library's file is then opened
  // when a road first needs a folder item. False keeps the library's own walk.
  bool treeFromNodeDatabase = true;
  // The reader the folder table came from; null on the library's own walk.
  std::unique_ptr<ndb::NdbFile> nodeDatabase;
  LibpffFile* file = nullptr;  // null until first needed when the table came from nodeDatabase
  std::mutex mutex;  // guards every libpff call on the open file, the cursor and the cache
  std::atomic<int32_t> busyCount{0};
  LibpffItem* cursorItem = nullptr;
  int32_t cursorFolderIndex = -1;
  std::vector<PstFolderInfo> folders;
  std::vector<brantic::PstMessageInfo> messages;

 private:
  struct WalkState;

  // The open of a file that exists, with the library loaded: over the node database, else
  // through the library. False with the failing road's error text.
  bool OpenLoadedFile(const std::filesystem::path& filePath, std::string& errorText);

  // Opens the library's file object: the signature test, the open (after reading the file
  // once on a lazy open) and the corruption flag. False with the open's error text.
  bool OpenLibraryFile(const std::filesystem::path& filePath, std::string& errorText,
                       PstOpenTimings& timings);
  void ReadOrphanItemCount();
  // Whether this open may take its folder table from the node database.
  bool TreeFromNodeDatabaseServes() const;
  // The folder table and counts from the node database; false, with nothing kept, when its
  // reader refuses the file or the tree cannot be read.
  // A header that fails its checksum sets headerDamaged; the open is then refused when no
  // folder name could be read. A root of the file's B-trees that cannot be read leaves nothing
  // to be found on either road: `finalError` then gives why the open fails.
  bool OpenFromNodeDatabase(const std::filesystem::path& filePath, std::string& finalError);
  // False when the tree cannot be read; `anythingRead` says whether a folder's name was read.
  // Each folder's unreadable count starts with the messages lost with unreadable pages of the
  // node B-tree (LostMessageCount).
  bool BuildFoldersFromNodeDatabase(const ndb::NdbFile& database, bool& anythingRead);
  // Adds one folder of the node database's tree below `parentIndex`: a folder node, or a
  // virtual "Recovered Items" or "Lost&Found" for what lost pages of its node B-tree left
  // without a parent. False when the folder's node id was met before.
  bool AddNodeDatabaseFolder(const ndb::NdbFile& database, const ndb::FolderSummary& summary, int32_t parentIndex,
                             std::vector<int32_t>& subFolders);
  // Whether the folder's messages are listed by the node database: a folder of its tree, or
  // "Lost&Found" with the messages of folders lost with unreadable pages of its node B-tree.
  bool ListsNodeDatabaseMessages(int32_t folderIndex) const;
  // The message nodes of such a folder, in position order.
  std::span<const ndb::NodeEntry* const> FolderMessageNodes(int32_t folderIndex) const;
  // The messages of a folder lost with unreadable pages of the node B-tree, logged: those its
  // contents table lists, or when the table was lost there, its content count less the
  // messages found.
  int32_t LostMessageCount(const ndb::NdbFile& database, const PstFolderInfo& folder, uint32_t parentNid) const;
  // With the mutex held: the library's file, opened now when the table came from the node
  // database. Tried once; a failure keeps its error text for every later road.
  bool RequireLibraryFile();
  // Why a folder item could not be opened: a fault, a failed late open, or the item itself.
  std::string FolderItemFailureText() const;
  bool LoadTree(std::string& errorText);
  bool WalkFolder(LibpffItem* item, int32_t parentIndex, const std::wstring& parentPath,
                  int32_t ordinal, WalkState& walk);
  int32_t CountFolders(LibpffItem* item, WalkState& walk);
  void EagerLoadFolder(LibpffItem* folderItem, int32_t folderIndex, GuardedPffCalls& calls);
  // A folder whose sub-folders cannot be counted: its subtree is missing. Logged and
  // counted in its failedSubFolders.
  void NoteUnreadableSubFolderCount(int32_t folderIndex);
  // The root folder's sub-folders as the library's item tree holds them (built from the
  // index), walked like listed ones; false when the tree does not hold the root folder.
  bool WalkItemTreeSubFolders(LibpffItem* treeRoot, int32_t rootIndex, WalkState& walk);
  bool ResolveFolderByIdentifier(GuardedPffCalls& calls, int32_t folderIndex,
                                 const std::vector<int32_t>& chain, const char* step, int level,
                                 int ordinal, LibpffItem** item);
  void LogFolderResolveFailure(int32_t folderIndex, const std::vector<int32_t>& chain,
                               const char* step, int level, int ordinal) const;
  // One message of a walk: where it lives.
  struct WalkPosition {
    uint8_t sourceKind;
    int32_t position;
  };
  // The walk behind ForEachFolderMessage and ForEachFolderFullMessage, under `lock`: per
  // e-mail message the message callback decides, and a processed message goes to
  // `onProcessed`, whose false ends the walk.
  using ProcessedMessageStep =
      std::function<bool(GuardedPffCalls&, LibpffItem*, const brantic::PstMessageInfo&)>;
  bool WalkFolderMessages(PriorityLock& lock, int32_t folderIndex, const PstMessageCallback& onMessage,
                          const ProcessedMessageStep& onProcessed, std::string& errorText,
                          ListedNonMail listedNonMail);
  // One message of a walk through the library; a non-zero expected identifier passes over
  // an item of another identifier. kUnread: no message of that identifier could be opened
  // there, or its type could not be read.
  enum class WalkStep { kNext, kUnread, kStop };
  WalkStep WalkLibraryMessage(GuardedPffCalls& calls, LibpffItem* folderItem, int32_t folderIndex,
                              WalkPosition position, uint32_t expectedIdentifier,
                              const PstMessageCallback& onMessage,
                              const ProcessedMessageStep& onProcessed);
  // ForEachFolderMessage over the node database: rows and attachments read there, a damaged
  // message marked to the sink, and a message it cannot read for another cause (or an attached
  // message to export) read through the library.
  // Each message's class is read from the message itself, so no contents table is needed.
  bool WalkNodeDatabaseFolder(PriorityLock& lock, int32_t folderIndex, const PstMessageCallback& onMessage,
                              const PstAttachmentSink& onAttachment, uint64_t streamAbove,
                              const PstAttachmentBuffers& buffers, std::string& errorText);
  // The messages a walk visits: a virtual folder's cached rows, else every sub-message
  // position (counted now when the folder is not yet counted; the count is not kept).
  std::vector<WalkPosition> BuildWalkList(GuardedPffCalls& calls, LibpffItem* folderItem,
                                          int32_t folderIndex);
  // Opens a folder item with the mutex held; "Folder item unavailable." when it cannot.
  bool OpenFolderItemOrFail(int32_t folderIndex, PffItem& folderItem, std::string& errorText);
  // Opens the folder item and the message item of a row with the mutex held; on failure
  // "Folder item unavailable." or "Message not found in folder.".
  bool OpenRowMessage(GuardedPffCalls& calls, const brantic::PstMessageInfo& row,
                      PffItem& folderItem, PffItem& message, std::string& errorText);
  // The message a row or selection names: the item at its position when it carries the
  // identifier (or none is named), else the item of that identifier.
  bool OpenNamedMessage(GuardedPffCalls& calls, LibpffItem* folderItem, uint8_t sourceKind,
                        int32_t position, uint32_t identifier, PffItem& message);
  // Reads the row of one sub-message position of a folder; a non-zero identifier names the
  // message that position must hold.
  // kDamaged: the node database met damage in the message's own data, which the library
  // cannot read either.
  enum class RowRead { kUnopenable, kDamaged, kNotMail, kRow };
  RowRead ReadMessageRow(GuardedPffCalls& calls, LibpffItem* folderItem, int32_t folderIndex,
                         int32_t position, brantic::PstMessageInfo& row, uint32_t identifier = 0);
  // A page of rows over the node database, with the mutex held: a damaged message is passed
  // over and counted in the folder's unreadableMessages; another message it cannot read is
  // read through the library by its position and identifier, and counted when the library
  // cannot read it either.
  bool LoadNodeDatabasePage(GuardedPffCalls& calls, int32_t folderIndex, int32_t start,
                            int32_t maximum, int32_t& next,
                            std::vector<brantic::PstMessageInfo>& page, std::string& errorText);
  // Every row of a folder not yet cached, read over the node database straight into the row
  // cache.
  bool LoadAllNodeDatabaseRows(int32_t folderIndex, std::string& errorText);
  // Where a slice of positions read over the node database stopped (its end unless
  // cancelled), the positions of the messages it could not read, and of the damaged ones.
  struct SliceReading {
    int32_t stoppedAt = 0;
    std::vector<int32_t> unopenable;
    std::vector<int32_t> damaged;
  };
  // Whether the first damaged message the slices met lost its blocks with a page of the block
  // index (ndb::RowBlocksLost).
  bool FirstDamageIsALostBlockPage(std::span<const ndb::NodeEntry* const> nodes,
                                   const std::vector<SliceReading>& readings) const;
  // Passes a page's damaged messages to the folder's count of unreadable ones, each position
  // once: a page counts only when it goes on from the positions counted before it.
  static void CountDamaged(PstFolderInfo& folder, int32_t start, int32_t reached,
                           const std::vector<SliceReading>& readings);
  // Reads the rows of a slice's positions into their slots (slots[0] is position
  // `firstPosition`), leaving empty (messageIndex -1) the slots of other items and of messages
  // it cannot read; safe beside other slices. Stops after the row at which a cancel is seen.
  void ReadNodeDatabaseSlice(ndb::MessageRowReader& reader,
                             std::span<const ndb::NodeEntry* const> nodes, int32_t folderIndex,
                             PositionSlice slice, std::span<brantic::PstMessageInfo> slots,
                             int32_t firstPosition, SliceReading& reading) const;
  // The row of one message node; kDamaged when its data are damaged, kUnopenable when the
  // node database cannot read it for another cause. A damaged attachment table leaves the row
  // with no attachment counted.
  RowRead ReadNodeDatabaseRow(ndb::MessageRowReader& reader, const ndb::NodeEntry& node,
                              int32_t folderIndex, int32_t position, brantic::PstMessageInfo& row) const;
  // The message node a row names (by identifier, in the row's folder); null without a node
  // database or when the node is not there.
  const ndb::NodeEntry* RowMessageNode(const brantic::PstMessageInfo& row) const;
  // The bodies of a row's message read from the node database; nullopt when it cannot.
  std::optional<ndb::MessageBodies> ReadNodeDatabaseBodies(const brantic::PstMessageInfo& row) const;
  // The parts of a row's message that carry a content id, with their data, read from the node
  // database: the only parts an inline image can come from, so no other part is read. Nullopt
  // when the node database cannot read them.
  std::optional<std::vector<brantic::PwxAttachment>> ReadNodeDatabaseContentIdParts(
      const brantic::PstMessageInfo& row) const;
  // The names of a row's attachments read from the node database; nullopt when it cannot.
  std::optional<std::vector<std::string>> ReadNodeDatabaseAttachmentNames(const brantic::PstMessageInfo& row) const;
  // The parts a preview's inline images can come from: those the node database reads, else
  // every part of the library's full record; none when neither reads the message.
  std::vector<brantic::PwxAttachment> ContentIdParts(const brantic::PstMessageInfo& row);
  // The names of a row's attachments, read without their data; none when the message cannot
  // be read.
  std::vector<std::string> AttachmentNames(const brantic::PstMessageInfo& row);
  // The full record of a row's message from the node database, the record's preset fields
  // kept; false, with the record untouched, when it cannot be read there.
  bool LoadNodeDatabaseMessage(const brantic::PstMessageInfo& row, brantic::PstMessage& message);
  // The full record of a message object, from `start` with its preset fields: a part whose
  // data are damaged is left out and the record marked, as the library's load does. Raises
  // ndb::UnsupportedValue when it cannot be read there.
  brantic::PstMessage ReadNodeDatabaseMessage(const ndb::MessageObject& object, const brantic::PstMessage& start);
  // Makes room in the cache for a page of rows and, for a counted folder, the rest of it.
  void ReserveFolderRows(PstFolderInfo& folder, size_t pageRows);
  // Appends a row to the cache and its cache index to the folder; false when memory ran out.
  bool AppendRow(int32_t folderIndex, brantic::PstMessageInfo row);
  bool IsValidFolderIndex(int32_t folderIndex) const;
  // False with "Archive is not open." when no file is open.
  bool RequireOpen(std::string& errorText) const;
  // False with kLibraryFaultedText once the library faulted on the file.
  bool RequireUnfaulted(std::string& errorText) const;
  // The public readers above run on a road of their own; these run on the caller's.
  void FillMessageInfo(GuardedPffCalls& calls, LibpffItem* message, int32_t folderIndex,
                       int32_t position, uint8_t itemType, brantic::PstMessageInfo& row);
  bool GetMessageItem(GuardedPffCalls& calls, LibpffItem* folderItem, uint8_t sourceKind,
                      int32_t position, LibpffItem** item);
  int32_t CountFolderMessages(GuardedPffCalls& calls, LibpffItem* folderItem, int32_t folderIndex);
  // The message positions of an open folder item: the known count, except that a count read
  // from the node database gives way to the library's when the two differ.
  int32_t FolderPositionCount(GuardedPffCalls& calls, LibpffItem* folderItem, int32_t folderIndex);
  bool ReadAttachments(GuardedPffCalls& calls, LibpffItem* message, const PstAttachmentSink& sink,
                       uint32_t* damageFlags);
  bool LoadMessage(GuardedPffCalls& calls, LibpffItem* message, brantic::PstMessage& record);
  void LogPassedOverPositions(int32_t folderIndex, int32_t passedOver) const;
  int32_t AppendMessagePageLocked(int32_t folderIndex, std::vector<brantic::PstMessageInfo> page,
                                  int32_t next);
  void ReleaseFolderCursorLocked();

  // The guarded libpff calls of one road on the open file, tied to its fault flag.
  GuardedPffCalls Calls(const char* stepName) { return GuardedPffCalls(stepName, &libraryFaulted_); }

  uint64_t mailboxFileSize_ = 0;  // bounds the sizes of values the file declares
  std::string libraryOpenError_;  // set when the library's late open failed
  // The messages "Lost&Found" lists over the node database, in node-id order.
  std::vector<const ndb::NodeEntry*> lostAndFoundMessages_;
  std::atomic<bool> libraryFaulted_{false};

  // Recovery scan and tree repair, during an open.
  // True when libpff's recovery scan found at least one item.
  bool RunRecoveryScan();
  // Files the orphan and recovered items into "Recovered Items" and "Lost&Found".
  void SummarizeRecovery();
  // Records the parents and names of the folders among `count` items of one source.
  void RecordOutOfTreeFolders(uint8_t sourceKind, int32_t count);
  // Files the e-mail among `count` items of one source; returns the rows filed.
  // Items whose identifier is in `filed` already are passed over; those filed are added.
  int32_t ClassifyOutOfTreeItems(uint8_t sourceKind, int32_t count, std::vector<uint32_t>& chain,
                                 std::set<uint32_t>& filed);
  // The folder a filed row with that parent goes into, made as needed; -1 for none.
  int32_t RepairTree(uint32_t parentIdentifier, std::vector<uint32_t>& chain);
  int32_t LostAndFoundFolder();
  // Whether the folder walk left folders out: a sub-folder list it could not read or open.
  bool TreeWalkMissedFolders() const;
  // Walks libpff's item tree for the folders and e-mail the folder walk did not reach.
  void CollectUnreachedItems();
  // The parent of an out-of-tree item: as libpff reports it, else as the item tree placed it.
  uint32_t OutOfTreeParent(uint32_t identifier, uint32_t reportedParent) const;
  int32_t AppendVirtualFolder(int32_t parentIndex, const std::wstring& name, uint32_t identifier);
};
