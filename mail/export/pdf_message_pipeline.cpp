/*
 * Drives per-message export through a sliding window. The caller's thread reads each message and
 * fixes its output name, then hands conversion to OrderedWorkers. It then waits for the oldest job
 * and finishes it, so logs, names and results follow message order while conversions overlap. Jobs
 * live in a deque whose emplace_back never moves existing elements, so worker lambdas can hold
 * references to them.
 */
#include "mail/export/pdf_message_pipeline.h"

#include <algorithm>
#include <deque>
#include <set>

#include "mail/archive/pst_archive.h"
#include "mail/export/ordered_workers.h"
#include "mail/export/pdf_export_names.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/folder_helpers.h"
#include "mail/log/pst_log.h"
#include "platform/aside_file.h"

namespace fs = std::filesystem;

namespace brantic {
namespace {

// The names given so far and the folders cleaned of what killed runs left.
struct ReadState {
  UsedMessageNames used;
  std::set<fs::path> cleanedFolders;
};

void ReadMessage(PstArchive& archive, std::int32_t index, const fs::path& destination,
                 const PdfExportOptions& options, ReadState& state, MessageJob& job) {
  const PstLogHold hold(job.readLog);
  job.found = ReadRow(archive, index, job.row);
  if (!job.found || !job.row.folderValid) return;
  job.previewed = archive.WriteMessagePreviewAt(index, job.page, job.pageFolder, job.error, &job.bodiless,
                                                &job.writeError, &job.refusedPath);
  if (!job.previewed) return;
  job.output = BuildPdfOutputPath(job.row.subject, job.row.folderPath, destination, options.outputFormat,
                                  state.used, options.flatOutput, &job.outputFolderFault);
  // Stale aside files are removed once per output folder, the first time any message is placed
  // there.
  if (state.cleanedFolders.insert(job.output.parent_path()).second) {
    platform::RemoveStaleAsideFiles(job.output.parent_path());
  }
}

}  // namespace

bool ReadRow(PstArchive& archive, std::int32_t index, MessageRow& row) {
  const PstArchive::PriorityLock lock(archive);
  if (index < 0 || static_cast<std::size_t>(index) >= archive.messages.size()) return false;
  const PstMessageInfo& info = archive.messages[static_cast<std::size_t>(index)];
  row.subject = info.subject;
  row.folderValid = info.folderIndex >= 0 && static_cast<std::size_t>(info.folderIndex) < archive.folders.size();
  if (row.folderValid) row.folderPath = archive.folders[static_cast<std::size_t>(info.folderIndex)].path;
  return true;
}

MessageJob::~MessageJob() {
  // ConvertMessage deletes and clears the folder itself. This catches jobs never converted, such
  // as those dropped when the run stops.
  if (!pageFolder.empty()) DeleteDirectoryTree(pageFolder);
}

void RunMessagePipeline(PstArchive& archive, const fs::path& destination, const PdfExportOptions& options,
                        const MessagePipelineSteps& steps) {
  const std::vector<std::int32_t>& selected = *options.selectedMessages;
  ReadState state;
  state.cleanedFolders.insert(destination);  // cleaned by the caller before the run
  std::deque<MessageJob> jobs;  // before the workers, which end first
  OrderedWorkers workers(steps.threads);
  // Two messages a thread, so that none waits while the oldest is finished.
  const std::size_t window = std::max<std::size_t>(2 * workers.threads(), 1);
  std::size_t next = 0;
  for (;;) {
    for (; next < selected.size() && jobs.size() < window; ++next) {
      MessageJob& job = jobs.emplace_back();
      ReadMessage(archive, selected[next], destination, options, state, job);
      workers.Submit([&job, &steps] {
        if (job.previewed && !job.outputFolderFault) steps.convert(job);
      });
    }
    if (jobs.empty()) return;
    // Rethrows what convert threw for the oldest job. That leaves the loop, and the workers and
    // remaining jobs are torn down.
    workers.WaitOldest();
    // Read logs are replayed here, on the caller's thread, just before the job is finished, which
    // keeps the log in message order.
    for (const std::string& line : jobs.front().readLog) AppendPstLogLine(line);
    if (!steps.finish(jobs.front())) return;
    jobs.pop_front();
  }
}

}  // namespace brantic
