#include "mail/archive/pst_archive.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "mail/archive/damage_flags.h"
#include "mail/archive/file_prewarm.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_call.h"
#include "mail/pff/libpff_loader.h"
#include "mail/pff/pff_item.h"
#include "mail/log/pst_log.h"
#include "mail/archive/pst_open_timings.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLibraryErrorTextSize = 512;

using Clock = std::chrono::steady_clock;

uint64_t MillisecondsBetween(Clock::time_point start, Clock::time_point end) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count());
}

// The signature test: only a clear "no" (0) rejects the file; an error lets the open try.
bool SignatureRejects(const fs::path& filePath) {
  const LibpffApi& api = GetLibpffApi();
  if (api.libpff_check_file_signature_wide == nullptr) return false;
  LibpffError* error = nullptr;
  const int result = api.libpff_check_file_signature_wide(filePath.c_str(), &error);
  api.libpff_error_free(&error);
  return result == 0;
}

// The library's own text for a failed open, else the fixed one.
std::string FileOpenErrorText(LibpffError* error) {
  const LibpffApi& api = GetLibpffApi();
  if (error != nullptr && api.libpff_error_sprint != nullptr) {
    char text[kLibraryErrorTextSize] = {};
    if (api.libpff_error_sprint(error, text, sizeof(text)) > 0 && text[0] != '\0') return text;
  }
  return "Cannot open PST file. The file may use an unsupported format version, be encrypted, or "
         "be corrupt.";
}

}  // namespace

PstArchive::PstArchive() = default;

PstArchive::~PstArchive() { Close(); }

bool PstArchive::Open(const fs::path& filePath, std::string& errorText, bool lazyOpen) {
  Close();
  lazy = lazyOpen;
  errorText.clear();
  if (filePath.empty()) {
    errorText = "PST path empty.";
    return false;
  }
  std::error_code existsError;
  if (!fs::exists(filePath, existsError)) {
    errorText = "PST file not found.";
    return false;
  }
  const uintmax_t fileSize = fs::file_size(filePath, existsError);
  mailboxFileSize_ = existsError ? 0 : fileSize;
  fs::path libraryPath;
  if (!LoadLibpff(libraryPath, errorText)) return false;

  const LibpffApi& api = GetLibpffApi();
  if (SignatureRejects(filePath)) {
    errorText = "Not a valid PST/OST file (invalid format signature).";
    return false;
  }
  LibpffFile* newFile = nullptr;
  if (!CallLibpff(api.libpff_file_initialize, &newFile) || newFile == nullptr) {
    errorText = "libpff_file_initialize failed.";
    return false;
  }

  const uint64_t prewarmMs = lazy ? PrewarmFile(filePath) : 0;

  const Clock::time_point fileOpenStart = Clock::now();
  LibpffError* error = nullptr;
  if (api.libpff_file_open_wide(newFile, filePath.c_str(), api.libpff_get_access_flags_read(),
                                &error) != 1) {
    errorText = FileOpenErrorText(error);
    api.libpff_error_free(&error);
    CallLibpff(api.libpff_file_free, &newFile);
    return false;
  }
  api.libpff_error_free(&error);
  const Clock::time_point fileOpenEnd = Clock::now();

  file = newFile;
  path = filePath;
  isOpen = true;
  cancelRequested = false;
  if (CallLibpff(api.libpff_file_is_corrupted, file)) {
    isCorrupted = true;
    rowFlags |= brantic::kDamageFileCorrupted;
  }

  if (recoverOnOpen) RunRecoveryScan();
  if (!LoadTree(errorText)) {
    if (!recoverOnOpen) {
      Close();
      return false;
    }
    PstLog("tree", "root folder unreachable - continuing on the recovery scan alone");
    errorText.clear();
  }
  int orphans = 0;
  if (CallLibpff(api.libpff_file_get_number_of_orphan_items, file, &orphans) && orphans > 0) {
    orphanItemCount = orphans;
  }
  if (recoverOnOpen || mergeRecoveredItems) SummarizeRecovery();
  if (folders.empty()) {
    errorText = "Nothing could be read from this file.";
    Close();
    return false;
  }

  PstOpenTimings timings;
  timings.prewarmMs = prewarmMs;
  timings.fileOpenMs = MillisecondsBetween(fileOpenStart, fileOpenEnd);
  timings.loadTreeMs = MillisecondsBetween(fileOpenEnd, Clock::now());
  timings.folders = folders.size();
  timings.lazy = lazy;
  RecordOpenTimings(timings);
  return true;
}

void PstArchive::Close() {
  std::lock_guard<std::mutex> lock(mutex);
  ReleaseFolderCursorLocked();
  if (file != nullptr) {
    // A fault inside the library earlier may have left it unable to close the file cleanly.
    GuardedPffCalls calls("file_close");
    LibpffFile* closing = file;
    auto close = [closing] {
      CallLibpff(GetLibpffApi().libpff_file_close, closing);  // 0 on success
      return true;
    };
    calls.Run(close);
    LibpffFile** slot = &file;
    auto release = [slot] { return CallLibpff(GetLibpffApi().libpff_file_free, slot); };
    calls.Run(release);
    file = nullptr;
  }
  folders.clear();
  messages.clear();
  folderByIdentifier.clear();
  recoveredFolderByIdentifier.clear();
  parentByIdentifier.clear();
  folderNameByIdentifier.clear();
  recoveredItemCount = 0;
  orphanItemCount = 0;
  recoveredMailCount = 0;
  rejectedItemCount = 0;
  recoveredFolderIndex = -1;
  lostFoundFolderIndex = -1;
  isCorrupted = false;
  rowFlags = 0;
  path.clear();
  isOpen = false;
}

void PstArchive::ReleaseFolderCursor() {
  std::lock_guard<std::mutex> lock(mutex);
  ReleaseFolderCursorLocked();
}

bool PstArchive::TryReleaseFolderCursor() {
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  ReleaseFolderCursorLocked();
  return true;
}

void PstArchive::ReleaseFolderCursorLocked() {
  FreePffItem(cursorItem);
  cursorFolderIndex = -1;
}

bool PstArchive::ReportStage(const char* stage, uint64_t done, uint64_t total) {
  if (cancelRequested) return false;
  if (!observer) return true;
  if (observer(stage, done, total)) return true;
  cancelRequested = true;
  return false;
}

void PstArchive::Cancel() {
  cancelRequested = true;
  const LibpffApi& api = GetLibpffApi();
  if (file != nullptr) CallLibpff(api.libpff_file_signal_abort, file);
}

std::unique_lock<std::mutex> PstArchive::LockAfterBusyWork() {
  while (busyCount.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::unique_lock<std::mutex>(mutex);
}

PstArchive::PriorityLock::PriorityLock(PstArchive& archive) : archive_(archive) {
  ++archive_.busyCount;
  archive_.mutex.lock();
}

PstArchive::PriorityLock::~PriorityLock() {
  archive_.mutex.unlock();
  --archive_.busyCount;
}

bool PstArchive::IsValidFolderIndex(int32_t folderIndex) const {
  return folderIndex >= 0 && static_cast<std::size_t>(folderIndex) < folders.size();
}
