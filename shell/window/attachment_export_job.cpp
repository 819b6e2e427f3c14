/*
 * Drives one attachment export at a time. Launch, on the window's thread, arms the cancel flag,
 * numbers the job and starts Run on a thread. Run calls the extract callback with throttled
 * progress, fills in a result, and hands it to post_. The window passes that result back to
 * Finish, which joins the thread only when the job number still matches. Stop cancels, joins and
 * advances the number, so a result posted earlier is refused.
 */
#include "shell/window/attachment_export_job.h"

#include <system_error>

#include "mail/log/pst_log.h"
#include "platform/text.h"

namespace {

std::string WrittenText(int32_t written, bool cancelled) {
  return "written=" + std::to_string(written) + (cancelled ? " cancelled" : "");
}

}  // namespace

AttachmentExportRunner::AttachmentExportRunner(Extract extract, Progress progress, Post post)
    : extract_(std::move(extract)), progress_(std::move(progress)), post_(std::move(post)) {}

AttachmentExportRunner::~AttachmentExportRunner() { Stop(); }

bool AttachmentExportRunner::Launch(AttachmentExportJob job) {
  // Also refuses a job whose thread has ended but has not yet been joined through Finish or Stop.
  if (exporting_ || thread_.joinable()) return false;
  cancel_.exchange(false);
  job.jobNumber = ++jobNumber_;
  // The engine polls the runner's own flag through this pointer, so the destructor's Stop must
  // join the thread before the flag goes away.
  job.options.cancelFlag = &cancel_;
  const std::string selectionCount = std::to_string(job.selections.size());
  PstLogW(L"pwx_ui_start", platform::Utf8ToWide(job.outputFolder.string()).c_str());
  PstLog("pwx_ui_folders", selectionCount.c_str());
  // This is set before the thread starts, so the catch below can undo it.
  exporting_ = true;
  try {
    thread_ = std::thread([this, job = std::move(job)]() mutable { Run(std::move(job)); });
  } catch (const std::system_error&) {
    exporting_ = false;
    return false;
  }
  PstLog("pwx_worker_launch", selectionCount.c_str());
  return true;
}

// A plain function pointer for the engine. Reports with a total of 0 or below are dropped.
void AttachmentExportRunner::ReportProgress(void* user, int32_t done, int32_t total) {
  auto* throttle = static_cast<ProgressThrottle*>(user);
  if (throttle != nullptr && total > 0) throttle->Offer({done, total});
}

void AttachmentExportRunner::Run(AttachmentExportJob job) {
  PstLog("pwx_worker_start", std::to_string(job.selections.size()).c_str());
  AttachmentExportResult result;
  result.jobNumber = job.jobNumber;
  std::string errorText;
  // The engine reports every message; the window gets a few reports a second, the last included.
  ProgressThrottle throttle([this](std::pair<int32_t, int32_t> report) {
    if (progress_) progress_(report.first, report.second);
  });
  job.options.progress = &AttachmentExportRunner::ReportProgress;
  job.options.progressUser = &throttle;
  result.ok = extract_(job, &result.written, &result.unreadable, errorText);
  result.reportWritten = job.options.writeReport;
  // Delivers the last report held back by the throttle, so the window sees the final count before
  // the result.
  throttle.Flush();
  // Read after the extract returns, so a cancel that arrived during the run is recorded.
  result.cancelled = cancel_.load();
  result.outputFolder = job.outputFolder;
  if (!result.ok) result.errorText = platform::Utf8ToWide(errorText);
  PstLog("pwx_worker_done", WrittenText(result.written, result.cancelled).c_str());
  post_(std::move(result));
}

bool AttachmentExportRunner::Finish(const AttachmentExportResult& result) {
  // A result from an older job number, or one that arrives when no job is running, leaves the
  // runner unchanged.
  if (result.jobNumber != jobNumber_ || !exporting_) return false;
  Join();
  exporting_ = false;
  PstLog("pwx_ui_done", WrittenText(result.written, result.cancelled).c_str());
  return true;
}

void AttachmentExportRunner::Stop() {
  if (!thread_.joinable()) return;
  cancel_.exchange(true);
  Join();
  // If job 3 is stopped, the number becomes 4, and the already posted result of job 3 fails
  // Finish.
  ++jobNumber_;
  exporting_ = false;
}

void AttachmentExportRunner::Join() {
  if (thread_.joinable()) thread_.join();
}
