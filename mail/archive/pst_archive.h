// One opened PST or OST file: the libpff file, its folder table, its message cache, and what
// the shell's threads need to share them: one mutex, a busy counter and a cancel flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mail/pff/libpff_api.h"
#include "mail/archive/pst_folder_info.h"
#include "mail/archive/pst_message_info.h"
#include "mail/export/pwx_attachment.h"

class PffItem;

// Stage observer: stage name, done and total counts; answers false to cancel.
using PstProgressObserver = std::function<bool(const char* stage, uint64_t done, uint64_t total)>;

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
  int32_t AppendMessagePage(int32_t folderIndex, const std::vector<brantic::PstMessageInfo>& page,
                            int32_t next);
  // The same without waiting: nothing when the mutex is held (by an export, a preview or a
  // page read), so the window's thread never blocks on it.
  std::optional<int32_t> TryAppendMessagePage(int32_t folderIndex,
                                              const std::vector<brantic::PstMessageInfo>& page,
                                              int32_t next);
  int32_t AppendFolderMessages(int32_t folderIndex,
                               const std::vector<brantic::PstMessageInfo>& rows);
  int32_t GetLoadedMessageCount(int32_t folderIndex) const;
  bool IsFolderFullyLoaded(int32_t folderIndex) const;
  std::vector<int32_t> GetFolderMessageIndices(int32_t folderIndex) const;
  bool LoadAllFolderMessages(int32_t folderIndex, std::string& errorText);

  // Attachments. ReadAttachments runs with the mutex held by its caller, who has checked that
  // the library reads attachments; it hands each attachment with data to the sink and adds
  // what it met to *damageFlags when given. False when the library faulted during a read:
  // the caller then stops its walk and makes no further libpff call in it, frees included.
  bool ReadAttachments(LibpffItem* message, const PstAttachmentSink& sink, uint32_t* damageFlags);
  // Walks the e-mail messages of one folder under the busy counter and the mutex: the message
  // callback decides per message, the sink receives the attachments of processed messages.
  // A Stop answer ends the walk, which still succeeds.
  bool ForEachFolderMessage(int32_t folderIndex, const PstMessageCallback& onMessage,
                            const PstAttachmentSink& onAttachment, std::string& errorText);
  bool ReadMessageAttachments(const brantic::PstMessageInfo& row, const PstAttachmentSink& sink,
                              std::string& errorText);

  // Message preview page "preview.html" in a fresh folder under the work folder.
  bool WriteMessagePreview(const brantic::PstMessageInfo& row, std::filesystem::path& pagePath,
                           std::filesystem::path& folderPath, std::string& errorText);
  bool WriteMessagePreviewAt(int32_t cacheIndex, std::filesystem::path& pagePath,
                             std::filesystem::path& folderPath, std::string& errorText);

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
  uint32_t rowFlags = 0;
  std::map<uint32_t, int32_t> folderByIdentifier;
  std::map<uint32_t, int32_t> recoveredFolderByIdentifier;
  std::map<uint32_t, uint32_t> parentByIdentifier;
  std::map<uint32_t, std::wstring> folderNameByIdentifier;
  PstProgressObserver observer;
  std::atomic<bool> cancelRequested{false};
  LibpffFile* file = nullptr;
  std::mutex mutex;  // guards every libpff call on the open file, the cursor and the cache
  std::atomic<int32_t> busyCount{0};
  std::atomic<int32_t> previewSequence{0};
  LibpffItem* cursorItem = nullptr;
  int32_t cursorFolderIndex = -1;
  std::vector<PstFolderInfo> folders;
  std::vector<brantic::PstMessageInfo> messages;

 private:
  struct WalkState;

  bool LoadTree(std::string& errorText);
  bool WalkFolder(LibpffItem* item, int32_t parentIndex, const std::wstring& parentPath,
                  int32_t ordinal, WalkState& walk);
  int32_t CountFolders(LibpffItem* item, WalkState& walk);
  void EagerLoadFolder(LibpffItem* folderItem, int32_t folderIndex);
  bool ResolveFolderByIdentifier(int32_t folderIndex, const std::vector<int32_t>& chain,
                                 const char* step, int level, int ordinal, LibpffItem** item);
  void LogFolderResolveFailure(int32_t folderIndex, const std::vector<int32_t>& chain,
                               const char* step, int level, int ordinal) const;
  // One message of a walk: where it lives.
  struct WalkPosition {
    uint8_t sourceKind;
    int32_t position;
  };
  // The messages a walk visits: a virtual folder's cached rows, else every sub-message
  // position (counted now when the folder is not yet counted; the count is not kept).
  std::vector<WalkPosition> BuildWalkList(LibpffItem* folderItem, int32_t folderIndex);
  // Opens a folder item with the mutex held; "Folder item unavailable." when it cannot.
  bool OpenFolderItemOrFail(int32_t folderIndex, PffItem& folderItem, std::string& errorText);
  // Opens the folder item and the message item of a row with the mutex held; on failure
  // "Folder item unavailable." or "Message not found in folder.".
  bool OpenRowMessage(const brantic::PstMessageInfo& row, PffItem& folderItem, PffItem& message,
                      std::string& errorText);
  // Reads the row of one sub-message position of a folder.
  enum class RowRead { kUnopenable, kNotMail, kRow };
  RowRead ReadMessageRow(LibpffItem* folderItem, int32_t folderIndex, int32_t position,
                         brantic::PstMessageInfo& row);
  // Appends a row to the cache and its cache index to the folder; false when memory ran out.
  bool AppendRow(int32_t folderIndex, const brantic::PstMessageInfo& row);
  bool IsValidFolderIndex(int32_t folderIndex) const;
  int32_t AppendMessagePageLocked(int32_t folderIndex,
                                  const std::vector<brantic::PstMessageInfo>& page, int32_t next);
  void ReleaseFolderCursorLocked();

  uint64_t mailboxFileSize_ = 0;  // bounds the sizes of values the file declares

  // Recovery scan and tree repair: not part of this build; the hooks find nothing.
  bool RunRecoveryScan();
  void SummarizeRecovery();
};
