/*
 * Opens and closes one PST or OST archive and keeps the locking, cancel and fault bookkeeping that
 * the rest of PstArchive relies on. Open checks the path and loads libpff. It then tries the node
 * database reader and falls back to libpff's own open and folder walk, with an optional recovery
 * scan. Any failure leaves the archive closed, with a reason in errorText. Close resets every
 * cache and counter, and it frees the libpff file only while no fault is recorded. One mutex
 * guards the libpff calls and the caches. busyCount lets PriorityLock holders, export and preview,
 * go ahead of counting and paging, which use LockAfterBusyWork.
 */
#include "mail/archive/pst_archive.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "mail/archive/damage_flags.h"
#include "mail/archive/file_prewarm.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_call.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/mailbox_file.h"
#include "mail/pff/pff_item.h"
#include "mail/log/pst_log.h"
#include "mail/archive/pst_open_timings.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/ndb_file.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

uint64_t MillisecondsBetween(Clock::time_point start, Clock::time_point end) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count());
}

// The signature test: only a clear "no" (0) rejects the file; an error lets the open try.
bool SignatureRejects(GuardedPffCalls& calls, const fs::path& filePath) {
  int result = -1;
  const char* const path = filePath.c_str();
  return calls.Invoke(result, GetLibpffApi().libpff_check_file_signature_wide, path) && result == 0;
}

// The library's own text for a failed open, else the fixed one.
std::string FileOpenErrorText(const char* libraryText) {
  if (libraryText[0] != '\0') return libraryText;
  return kUnopenableFileText;
}

}  // namespace

PstArchive::PstArchive() = default;

PstArchive::~PstArchive() { Close(); }

bool PstArchive::Open(const fs::path& filePath, std::string& errorText, bool lazyOpen) {
  // Closing first means a second Open on the same object starts from empty tables and counters.
  Close();
  libraryFaulted_ = false;
  lazy = lazyOpen;
  errorText.clear();
  if (filePath.empty()) {
    errorText = kEmptyPathText;
    return false;
  }
  std::error_code existsError;
  const fs::file_status status = fs::status(filePath, existsError);
  // When status reports an error, the status it returns does not count as existing, so an
  // unreadable path also reads as not found.
  if (!fs::exists(status)) {
    errorText = kFileNotFoundText;
    return false;
  }
  if (!fs::is_regular_file(status)) {
    // A folder, a pipe or a device; opening a pipe would wait for a writer for ever.
    errorText = kNotAFileText;
    return false;
  }
  const uintmax_t fileSize = fs::file_size(filePath, existsError);
  // An unreadable size is kept as 0.
  mailboxFileSize_ = existsError ? 0 : fileSize;
  fs::path libraryPath;
  if (!LoadLibpff(libraryPath, errorText)) return false;
  if (OpenLoadedFile(filePath, errorText)) return true;
  // Whichever road failed on it, a file shorter than its header names fails for that.
  if (const std::optional<std::string> cut = CutShortFileCause(filePath)) {
    errorText = "Cannot open the file: " + *cut + ".";
  }
  return false;
}

bool PstArchive::OpenLoadedFile(const fs::path& filePath, std::string& errorText) {
  std::string nodeDatabaseError;
  if (TreeFromNodeDatabaseServes() && OpenFromNodeDatabase(filePath, nodeDatabaseError)) return true;
  // A non-empty error from the node database road is final; an empty one means that road was not
  // taken or gave way, so the library's road is tried.
  if (!nodeDatabaseError.empty()) {
    Close();
    errorText = std::move(nodeDatabaseError);
    return false;
  }
  // The library refuses such a header too: both roads give the same reason.
  if (headerDamaged) {
    Close();
    errorText = kDamagedFileHeaderText;
    return false;
  }

  // The library's walk of such a file finds nothing, as the node database's open says.
  if (BTreeRootOutsideFile(filePath)) {
    Close();
    errorText = kRootOutsideFileText;
    return false;
  }

  PstOpenTimings timings;
  if (!OpenLibraryFile(filePath, errorText, timings)) {
    // When the library's open fails on a file whose header fails its checksum, the header is
    // reported rather than the library's text.
    if (FileHeaderFailsChecksum(filePath)) errorText = kDamagedFileHeaderText;
    return false;
  }
  path = filePath;
  isOpen = true;
  // Cleared so that a cancel left over from an earlier open does not stop this tree load.
  cancelRequested = false;

  const Clock::time_point treeStart = Clock::now();
  if (recoverOnOpen) RunRecoveryScan();
  // With recoverOnOpen, a tree that cannot be loaded is not fatal, because the recovery scan may
  // still fill folders; the empty-folders check below decides.
  if (!LoadTree(errorText)) {
    if (!recoverOnOpen) {
      Close();
      return false;
    }
    PstLog("tree", "root folder unreachable - continuing on the recovery scan alone");
    errorText.clear();
  }
  ReadOrphanItemCount();
  if (recoverOnOpen || mergeRecoveredItems) SummarizeRecovery();
  // An open that yields no folder at all fails. The text names the fault when the library faulted
  // during the load.
  if (folders.empty()) {
    errorText = IsLibraryFaulted() ? kLibraryFaultedText : "Nothing could be read from this file.";
    Close();
    return false;
  }

  // This time covers the recovery scan, the tree load, the orphan count and the recovery summary.
  timings.loadTreeMs = MillisecondsBetween(treeStart, Clock::now());
  timings.folders = folders.size();
  timings.lazy = lazy;
  RecordOpenTimings(timings);
  return true;
}

bool PstArchive::OpenLibraryFile(const fs::path& filePath, std::string& errorText,
                                 PstOpenTimings& timings) {
  const LibpffApi& api = GetLibpffApi();
  GuardedPffCalls calls = Calls("file_open");
  if (SignatureRejects(calls, filePath)) {
    errorText = kInvalidSignatureText;
    return false;
  }
  LibpffFile* newFile = nullptr;
  // Both a failed call and a null object count as failure, so `file` is never set from a failed
  // initialize.
  if (!calls.Call(api.libpff_file_initialize, &newFile) || newFile == nullptr) {
    errorText = calls.damaged() ? kLibraryFaultedText : "libpff_file_initialize failed.";
    return false;
  }

  // Only a lazy open reads the file once ahead of the library's open.
  timings.prewarmMs = lazy ? PrewarmFile(filePath) : 0;

  const Clock::time_point fileOpenStart = Clock::now();
  // Zero-filled, so that if the library writes no text, FileOpenErrorText sees an empty string and
  // uses the fixed text.
  char libraryText[kLibraryErrorTextSize] = {};
  if (!OpenLibpffFile(calls, newFile, filePath, libraryText)) {
    // After a fault the library's file object is given up, not freed.
    errorText = calls.damaged() ? kLibraryFaultedText : FileOpenErrorText(libraryText);
    calls.Call(api.libpff_file_free, &newFile);
    return false;
  }
  timings.fileOpenMs = MillisecondsBetween(fileOpenStart, Clock::now());
  // The member is set only after a successful open, so Close never closes a half-opened object.
  file = newFile;
  if (calls.Call(api.libpff_file_is_corrupted, file)) {
    // A corrupted file still opens; the flag and the damage bit only mark it.
    isCorrupted = true;
    rowFlags |= brantic::kDamageFileCorrupted;
  }
  return true;
}

void PstArchive::ReadOrphanItemCount() {
  GuardedPffCalls calls = Calls("file_open");
  int orphans = 0;
  // Only a positive count is kept; a failed call leaves the value that Close reset to 0.
  if (calls.Call(GetLibpffApi().libpff_file_get_number_of_orphan_items, file, &orphans) &&
      orphans > 0) {
    orphanItemCount = orphans;
  }
}

void PstArchive::Close() {
  // Taking the mutex makes Close wait for any road that is reading the archive.
  std::lock_guard<std::mutex> lock(mutex);
  ReleaseFolderCursorLocked();
  // After a fault no libpff call is made for this file, as IsLibraryFaulted promises.
  if (file != nullptr && !IsLibraryFaulted()) {
    GuardedPffCalls calls("file_close");
    const LibpffApi& api = GetLibpffApi();
    calls.Call(api.libpff_file_close, file);  // 0 on success
    calls.Call(api.libpff_file_free, &file);
  }
  // After a fault the library's file object is given up: closing it could fault again or
  // free what the fault left half-built.
  file = nullptr;
  nodeDatabase.reset();
  libraryOpenError_.clear();
  lostAndFoundMessages_.clear();
  folders.clear();
  messages.clear();
  folderByIdentifier.clear();
  recoveredFolderByIdentifier.clear();
  parentByIdentifier.clear();
  folderNameByIdentifier.clear();
  unreachedItems.clear();
  unreachedParentByIdentifier.clear();
  recoveredItemCount = 0;
  orphanItemCount = 0;
  recoveredMailCount = 0;
  rejectedItemCount = 0;
  recoveredFolderIndex = -1;
  lostFoundFolderIndex = -1;
  isCorrupted = false;
  headerDamaged = false;
  rowFlags = 0;
  path.clear();
  isOpen = false;
  libraryFaulted_ = false;
}

void PstArchive::ReleaseFolderCursor() {
  std::lock_guard<std::mutex> lock(mutex);
  ReleaseFolderCursorLocked();
}

bool PstArchive::TryReleaseFolderCursor() {
  // try_to_lock lets the window's thread give up instead of blocking behind an export or preview.
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  ReleaseFolderCursorLocked();
  return true;
}

// The caller holds the mutex. A folder index of -1 marks that no folder item is kept.
void PstArchive::ReleaseFolderCursorLocked() {
  GuardedPffCalls calls = Calls("item_free");
  calls.FreeItem(cursorItem);
  cursorFolderIndex = -1;
}

// Once cancelled, every later stage answers false without asking the observer. A missing observer
// means go on, and an observer's false sets the flag so later stages stop too.
bool PstArchive::ReportStage(const char* stage, uint64_t done, uint64_t total) {
  if (cancelRequested) return false;
  if (!observer) return true;
  if (observer(stage, done, total)) return true;
  cancelRequested = true;
  return false;
}

// This runs without the mutex, so it can reach a libpff call that a locked road is inside and ask
// libpff to abort it.
void PstArchive::Cancel() {
  cancelRequested = true;
  const LibpffApi& api = GetLibpffApi();
  if (file != nullptr && !IsLibraryFaulted()) CallLibpff(api.libpff_file_signal_abort, file);
}

std::unique_lock<std::mutex> PstArchive::LockAfterBusyWork() {
  while (busyCount.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::unique_lock<std::mutex>(mutex);
}

PstArchive::PriorityLock::PriorityLock(PstArchive& archive) : archive_(archive) {
  // The counter is raised before locking, so LockAfterBusyWork callers hold back even while this
  // one is still waiting for the mutex.
  ++archive_.busyCount;
  archive_.mutex.lock();
}

PstArchive::PriorityLock::~PriorityLock() {
  // The unlock comes before the decrement, so waiters in LockAfterBusyWork cannot lock before this
  // lock is gone.
  archive_.mutex.unlock();
  --archive_.busyCount;
}

void PstArchive::PriorityLock::LetWaitingWorkIn() {
  // This lock is one of the count.
  if (archive_.busyCount.load() <= 1) return;
  // For example, an export holds the lock with a count of 1 and a preview's constructor raises it
  // to 2 and blocks. The export unlocks and the preview runs; its destructor lowers the count to
  // 1, and the export relocks.
  archive_.mutex.unlock();
  while (archive_.busyCount.load() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  archive_.mutex.lock();
}

void PstArchive::PriorityLock::LeaveWhile(const std::function<void()>& wait) {
  archive_.mutex.unlock();
  // Taken again however the wait ends.
  struct Retake {
    std::mutex& mutex;
    ~Retake() { mutex.lock(); }
  } retake{archive_.mutex};
  wait();
}

int64_t PstArchive::UnreadableMessageCount() const {
  int64_t unreadable = 0;
  // This reads the folder table without locking, which is why the header limits it to times when
  // no thread reads the archive.
  for (const PstFolderInfo& folder : folders) unreadable += folder.unreadableMessages;
  return unreadable;
}

bool PstArchive::IsValidFolderIndex(int32_t folderIndex) const {
  // Negative indices are rejected before the cast, where they would turn into large sizes.
  return folderIndex >= 0 && static_cast<std::size_t>(folderIndex) < folders.size();
}

bool PstArchive::RequireOpen(std::string& errorText) const {
  if (isOpen) return true;
  errorText = "Archive is not open.";
  return false;
}

bool PstArchive::RequireUnfaulted(std::string& errorText) const {
  if (!IsLibraryFaulted()) return true;
  errorText = kLibraryFaultedText;
  return false;
}
