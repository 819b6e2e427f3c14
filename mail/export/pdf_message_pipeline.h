// The messages of a per-message PST-to-PDF export on their way: read from the mailbox in
// order on the caller's thread, converted a few at a time by worker threads, and finished
// (reported, put at their names) on the caller's thread, again in message order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "mail/export/pdf_export_options.h"
#include "mail/export/staged_pdf.h"
#include "platform/output_folder.h"

class PstArchive;

namespace brantic {

// What an export takes from a message's cached row.
struct MessageRow {
  std::string subject;
  std::wstring folderPath;
  bool folderValid = false;
};

// The row of a cached message under the archive's lock; false when the index names none.
bool ReadRow(PstArchive& archive, std::int32_t index, MessageRow& row);

// One message: what was read, then what its conversion made.
struct MessageJob {
  MessageJob() = default;
  MessageJob(const MessageJob&) = delete;
  MessageJob& operator=(const MessageJob&) = delete;
  ~MessageJob();

  std::vector<std::string> readLog;  // what reading it logged, logged before it is finished
  bool found = false;  // the index names a cached message
  MessageRow row;
  bool previewed = false;
  bool bodiless = false;
  std::filesystem::path page;
  std::filesystem::path pageFolder;  // deleted with the job unless cleared
  std::filesystem::path output;
  bool converted = false;
  std::string error;  // the preview's or the conversion's
  std::error_code writeError;  // the disk's error on the preview page or on the PDF
  std::filesystem::path refusedPath;  // the page or its folder, refused by the work folder's disk
  std::string writePlace;  // the file a failed write was refused for (StagedPdf::Convert)
  platform::FolderFault outputFolderFault;  // the output's folder could not be made
  StagedPdf pdf;  // a PDF waits here until its message is finished
};

struct MessagePipelineSteps {
  unsigned threads = 0;  // converting threads; 0 converts on the caller's thread
  // On a worker thread, for a job that was previewed and whose output folder is there.
  std::function<void(MessageJob&)> convert;
  std::function<bool(MessageJob&)> finish;   // on the caller's thread; false stops the run
};

// Reads each chosen message (its row, its preview page and its output's unique name, all
// decided in message order), converts it and finishes it, with at most two messages a thread
// in flight. What killed runs left in the output folders below destination is removed as
// each is first written to; destination itself is the caller's to clean. Once finish answers false, the later messages are dropped unfinished: those not
// converted yet never are, and what the others made is removed.
void RunMessagePipeline(PstArchive& archive, const std::filesystem::path& destination,
                        const PdfExportOptions& options, const MessagePipelineSteps& steps);

}  // namespace brantic
