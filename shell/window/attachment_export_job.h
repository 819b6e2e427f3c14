// The export job of the window: one thread that runs the attachment export of a job,
// its progress and result reports, the Stop command's cancel flag, and the job number that
// makes the result of a stopped job stale.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mail/export/attachment_export.h"
#include "shell/window/report_throttle.h"

struct AttachmentExportJob {
  std::filesystem::path outputFolder;
  PwxExportOptions options;  // its cancel flag and progress are set by the runner
  std::vector<PwxFolderSelection> selections;
  int32_t jobNumber = 0;
};

// The record of WM_EXPORT_DONE.
struct AttachmentExportResult {
  int32_t jobNumber = 0;
  bool ok = false;
  bool cancelled = false;
  int32_t written = 0;
  // Messages the export could not read, each a "damaged" row of its report.
  int32_t unreadable = 0;
  bool reportWritten = false;  // the job asked for a report
  std::filesystem::path outputFolder;
  std::wstring errorText;  // empty on success
};

class AttachmentExportRunner {
 public:
  // Runs the export of a job on the export thread: the files written and the messages it
  // could not read; false with the engine's error text.
  using Extract = std::function<bool(const AttachmentExportJob& job, int32_t* written,
                                     int32_t* unreadable, std::string& errorText)>;
  // Called on the export thread, a few times a second at most and once more with the last
  // report at the end; done and total as the engine reports them, total above 0.
  using Progress = std::function<void(int32_t done, int32_t total)>;
  // Hands the result to the window; called on the export thread.
  using Post = std::function<void(AttachmentExportResult result)>;

  AttachmentExportRunner(Extract extract, Progress progress, Post post);
  // Stops a running job.
  ~AttachmentExportRunner();
  AttachmentExportRunner(const AttachmentExportRunner&) = delete;
  AttachmentExportRunner& operator=(const AttachmentExportRunner&) = delete;

  // Starts a job under the next job number: false when one runs or no thread can start.
  bool Launch(AttachmentExportJob job);
  // The Stop command: the running job ends at the engine's next check.
  void RequestCancel() { cancel_.exchange(true); }
  // Takes a posted result: true when it is the current job's, which is then over.
  bool Finish(const AttachmentExportResult& result);
  // Ends a running job and waits for it; its result, posted or not, becomes stale.
  void Stop();

  bool exporting() const { return exporting_; }
  int32_t jobNumber() const { return jobNumber_; }

 private:
  using ProgressThrottle = ReportThrottle<std::pair<int32_t, int32_t>>;
  static void ReportProgress(void* user, int32_t done, int32_t total);
  void Run(AttachmentExportJob job);
  void Join();

  Extract extract_;
  Progress progress_;
  Post post_;
  std::atomic<bool> cancel_{false};
  bool exporting_ = false;
  int32_t jobNumber_ = 0;
  std::thread thread_;
};
