// libpff's recovery scan during an open, with a progress thread beside it when an observer
// is set.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "services/crash_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressInterval = std::chrono::milliseconds(250);
constexpr std::size_t kLibraryErrorTextBytes = 256;

bool HasRecoveryExports(const LibpffApi& api) {
  return api.libpff_file_recover_items != nullptr &&
         api.libpff_file_get_number_of_recovered_items != nullptr &&
         api.libpff_file_get_recovered_item_by_index != nullptr;
}

// What the progress thread shares with the scanning thread.
struct ScanProgress {
  std::mutex mutex;
  std::condition_variable wake;
  bool running = true;  // under mutex

  // Waits one interval or until the scan ends; false once it has ended.
  bool WaitWhileRunning() {
    std::unique_lock<std::mutex> lock(mutex);
    return !wake.wait_for(lock, kProgressInterval, [this] { return !running; });
  }
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      running = false;
    }
    wake.notify_all();
  }
};

// Hands the scan's progress to the observer while it runs, first one interval after the
// start (a scan that fails at once is never polled beside it); after a cancel, asks libpff to
// abort the scan. `calls` share the file's fault flag, so no call follows a fault of the scan.
void RecoveryProgressThread(PstArchive& archive, GuardedPffCalls& calls, ScanProgress& progress) {
  InstallThreadTerminateHandler();
  const LibpffApi& api = GetLibpffApi();
  bool abortAsked = false;
  while (progress.WaitWhileRunning() && !calls.damaged()) {
    uint64_t scanned = 0;
    uint64_t total = 0;
    if (calls.Call(api.libpff_file_get_recovery_scan_progress, archive.file, &scanned, &total) &&
        total != 0) {
      if (!archive.cancelRequested && !archive.observer("scan", scanned, total))
        archive.cancelRequested = true;
      if (archive.cancelRequested && !abortAsked) {
        abortAsked = true;
        calls.Call(api.libpff_file_signal_abort, archive.file);
      }
    }
  }
}

// The scan's own outcome, filled under the guard.
struct ScanOutcome {
  int result = 0;
  int count = 0;
  char errorText[kLibraryErrorTextBytes] = {};
};

}  // namespace

bool PstArchive::RunRecoveryScan() {
  recoveredItemCount = 0;
  const LibpffApi& api = GetLibpffApi();
  if (!HasRecoveryExports(api)) {
    PstLog("recover", "libpff.dll has no recovery exports - recovery disabled");
    return false;
  }
  const Clock::time_point start = Clock::now();
  ScanProgress progress;
  GuardedPffCalls progressCalls = Calls("recover_progress");
  std::thread progressThread;
  if (observer && api.libpff_file_get_recovery_scan_progress != nullptr) {
    progressThread = std::thread(
        [this, &progressCalls, &progress] { RecoveryProgressThread(*this, progressCalls, progress); });
  }

  GuardedPffCalls calls = Calls("recover_scan");
  ScanOutcome outcome;
  ScanOutcome* const out = &outcome;
  LibpffFile* const scanned = file;
  const uint8_t flags = recoveryFlags;
  auto scan = [out, scanned, flags] {
    const LibpffApi& library = GetLibpffApi();
    LibpffError* error = nullptr;
    out->result = library.libpff_file_recover_items(scanned, flags, &error);
    if (out->result == 1)
      out->result = library.libpff_file_get_number_of_recovered_items(scanned, &out->count, &error);
    if (out->result != 1 && error != nullptr && library.libpff_error_sprint != nullptr)
      library.libpff_error_sprint(error, out->errorText, sizeof(out->errorText) - 1);
    library.libpff_error_free(&error);
    return true;
  };
  const bool completed = calls.Run(scan);

  if (progressThread.joinable()) {
    progress.Stop();
    progressThread.join();
  }
  if (!completed) {
    PstLog("recover", "the recovery scan hit a structural exception - nothing recovered");
    return false;
  }
  if (outcome.result != 1) {
    char text[320];
    std::snprintf(text, sizeof(text), "the recovery scan returned %d: %s", outcome.result,
                  outcome.errorText[0] != '\0' ? outcome.errorText : "no message from libpff");
    PstLog("recover_scan", text);
  }
  recoveredItemCount = std::max(outcome.result == 1 ? outcome.count : 0, 0);
  uint64_t scannedBytes = 0;
  uint64_t totalBytes = 0;
  if (!calls.Call(api.libpff_file_get_recovery_scan_progress, file, &scannedBytes, &totalBytes)) {
    scannedBytes = 0;
    totalBytes = 0;
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  char text[192];
  std::snprintf(text, sizeof(text), "flags=0x%02x items=%d ms=%llu scanned=%llu/%llu",
                unsigned{recoveryFlags}, recoveredItemCount, static_cast<unsigned long long>(elapsed),
                static_cast<unsigned long long>(scannedBytes),
                static_cast<unsigned long long>(totalBytes));
  PstLog("recover_scan", text);
  return recoveredItemCount > 0;
}
