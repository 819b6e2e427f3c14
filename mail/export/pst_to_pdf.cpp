/*
 * Exports chosen messages of a PST as one PDF, HTML or text file each, or as one merged PDF.
 * ExportPstToPdf opens a mailbox and picks messages by folder. ExportPstMessagesToPdf then checks
 * the destination and converter and takes either the merged path or the per-message pipeline.
 * Per-message runs convert on worker threads, then count, log and place results in FinishMessage
 * on the caller's thread; merged runs join page bodies into one HTML file converted once. Results
 * of the last run are kept per calling thread, and failure text is set as the last engine error.
 */
#include "mail/export/pst_to_pdf.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/export/export_write_errors.h"
#include "mail/export/merged_html.h"
#include "mail/export/pdf_export_names.h"
#include "mail/export/pdf_message_pipeline.h"
#include "mail/export/staged_pdf.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/html_text.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/page_runner_pool.h"
#include "mail/helpers/wkhtmltopdf_lookup.h"
#include "mail/helpers/work_folder.h"
#include "mail/log/engine_error.h"
#include "mail/log/pst_log.h"
#include "platform/aside_file.h"
#include "platform/output_folder.h"
#include "platform/system_queries.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace brantic {
namespace {

// Converter time limits in seconds: one for a single message page, one for the whole merged
// document.
constexpr unsigned kMessageTimeoutSeconds = 120;
constexpr unsigned kMergedTimeoutSeconds = 300;

// Kept per calling thread, so runs on different threads keep their own results. Reset when a run
// starts and read by the two getters at the end.
thread_local std::int32_t lastConvertedCount = 0;
// Filled only from the caller's thread (FinishMessage, ExportMerged); worker threads would see
// their own empty copy.
thread_local std::vector<MessageWithoutBody> lastMessagesWithoutBody;
// Numbers the work names of runs and conversions, so that two in one process never meet.
std::atomic<unsigned> workNameCounter{0};

// A new name in the work folder; empty, with `fault` set, when the work folder cannot be made.
fs::path NextWorkPath(const char* stem, const char* extension, platform::FolderFault& fault) {
  const fs::path work = GetWorkTempFolder(fault);
  if (fault) return {};
  // Example: stem "pst_merge", no extension and counter 3 give <work>/pst_merge-3.
  return work / (std::string(stem) + "-" + std::to_string(workNameCounter.fetch_add(1)) + extension);
}

// The work file of a PDF that is made through the work folder; empty, with `error` naming
// the folder at fault, when the work folder cannot be made.
fs::path PdfWorkTarget(std::string& error) {
  platform::FolderFault fault;
  fs::path target = NextWorkPath("pst_wkhtml_out", ".pdf", fault);
  if (fault) error = platform::FolderFaultText(fault);
  return target;
}

// Runs the converter into `output`, through a work file when the output path is not ASCII.
// A failed write names its file in writePlace: the output, or the work file on the work
// folder's own disk.
bool ConvertToPdf(const fs::path& converter, const fs::path& page, const fs::path& output, unsigned timeoutSeconds,
                  const fs::path& workTarget, std::string& error, std::error_code& writeError,
                  std::string& writePlace) {
  StagedPdf pdf;
  const bool converted =
      pdf.Convert(converter, page, output, timeoutSeconds, workTarget, error, writeError, writePlace);
  // The note is logged whether or not converting or placing succeeds.
  if (!pdf.textLayerNote().empty()) PstLog("pdf_text_layer", pdf.textLayerNote().c_str());
  // Place runs only after a successful conversion. Either failure fills error, writeError and
  // writePlace.
  return converted && pdf.Place(error, writeError, writePlace);
}

// Any value but HTML or text means PDF, so an unknown format such as 7 is exported as PDF.
bool IsPdfFormat(std::int32_t outputFormat) { return outputFormat != kHtmlOutput && outputFormat != kTextOutput; }

void Progress(const PdfExportOptions& options, std::int32_t done, std::int32_t total) {
  if (options.progress != nullptr) options.progress(options.progressUser, done, total);
}

// An empty preview error is replaced by a generic text, so logs and results always say something.
std::string PreviewError(const std::string& text) { return text.empty() ? "Preview HTML failed." : text; }

// Logs a failed page and keeps its error as the run's last.
void NotePreviewFailure(const std::string& error, std::string& lastError) {
  PstLog("preview_fail", PreviewError(error).c_str());
  lastError = PreviewError(error);
}

// "write the page of "<subject>" in <folder> at", before the path of the page or its folder.
std::string PageAction(const MessageRow& row) {
  // Example: subject "Hi" in "Inbox/Sub" gives: write the page of "Hi" in Inbox/Sub at.
  return "write the page of \"" + row.subject + "\" in " + platform::WideToUtf8(row.folderPath) + " at";
}

// Records a message whose page holds no body, by its folder and subject.
void NoteBodilessPage(const MessageRow& row) {
  lastMessagesWithoutBody.push_back({row.folderPath, row.subject});
  PstLog("no_body", (platform::WideToUtf8(row.folderPath) + "/" + row.subject).c_str());
}

// Messages without a body are written too (and listed apart): every message not written failed.
std::int32_t FailedCount(std::int32_t written, std::int32_t tried) { return tried - written; }

bool FailWith(const std::string& text) {
  SetLastEngineError(text);
  return false;
}

std::string DoneCounts(std::int32_t ok, std::int32_t tried, const char* tail = "") {
  const std::int32_t failedCount = FailedCount(ok, tried);
  // Example: ok 3, tried 5 and two bodiless messages give "ok=3 tried=5 failed=2 no_body=2". The
  // failed part is left out when nothing failed.
  const std::string failed = failedCount > 0 ? " failed=" + std::to_string(failedCount) : std::string();
  return "ok=" + std::to_string(ok) + " tried=" + std::to_string(tried) + failed +
         " no_body=" + std::to_string(lastMessagesWithoutBody.size()) + tail;
}

// The failure of a run that wrote some messages but not all of them.
std::string IncompleteText(std::int32_t written, std::int32_t tried, const std::string& lastError,
                           const std::string& where = "written") {
  std::string text = "Export incomplete: " + std::to_string(written) + " of " + std::to_string(tried) +
                     " messages " + where + ", " + std::to_string(FailedCount(written, tried)) + " failed.";
  // Example: 8 of 10 gives "Export incomplete: 8 of 10 messages written, 2 failed." followed by
  // the last error when there is one.
  if (!lastError.empty()) text += " Last error: " + lastError;
  return text;
}

// What a per-message run counts from message to message.
struct EachRun {
  // Collects disk write failures. Once it reports stopped, FinishMessage returns false and the
  // pipeline ends.
  ExportWriteErrors writeErrors;
  std::int32_t tried = 0;
  std::int32_t ok = 0;
  std::string lastError;
};

// PDFs are made on one thread per usable processor; HTML and text are quick to make and are
// made on the caller's thread, one after the other.
unsigned ConverterThreads(const PdfExportOptions& options, std::size_t messages) {
  if (!IsPdfFormat(options.outputFormat)) return 0;
  const unsigned wanted =
      options.converterThreads != 0 ? options.converterThreads : platform::GetUsableProcessorCount();
  // Example: 8 processors and 3 messages give 3 threads. A processor count of 0 or a list of 0
  // messages still gives 1.
  return static_cast<unsigned>(std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(messages, 1)));
}

// The worker's part: a PDF is made and kept aside; HTML and text are written at once.
void ConvertMessage(MessageJob& job, const PdfExportOptions& options, const fs::path& converter,
                    PageRunnerPool& converters) {
  // A PDF is converted into job.pdf and placed only in FinishMessage, so files appear at their
  // names in message order.
  if (IsPdfFormat(options.outputFormat)) {
    const fs::path workTarget = PdfWorkTarget(job.error);
    if (workTarget.empty()) {
      job.converted = false;
    } else {
      const PageRunnerPool::Lease pages = converters.Take();
      job.converted = job.pdf.Convert(converter, job.page, job.output, kMessageTimeoutSeconds, workTarget,
                                      job.error, job.writeError, job.writePlace, &*pages);
    }
  } else {
    job.converted = ConvertPreviewToOutput(job.page, job.output, options.outputFormat, converter, job.error,
                                           &job.writeError, &job.writePlace);
  }
  // The page is no longer needed once converted. Clearing the path keeps MessageJob's destructor
  // from deleting it again.
  DeleteDirectoryTree(job.pageFolder);
  job.pageFolder.clear();
}

// Counts, logs and reports one message, putting its PDF at its name. False once the
// destination takes no more data: that fails every later message too.
bool FinishMessage(MessageJob& job, const PdfExportOptions& options, std::int32_t total, EachRun& run) {
  // Indices that name no cached message are not counted as tried at all.
  if (!job.found) return true;
  ++run.tried;
  // Progress is reported with the ok count, before this message's outcome is known.
  Progress(options, run.ok, total);
  // A message without a valid folder counts as tried but not written, so it shows as failed with
  // no logged error.
  if (!job.row.folderValid) return true;
  if (!job.previewed) {
    NotePreviewFailure(job.error, run.lastError);
    // A work folder that takes no more stops the run as a full destination does.
    if (job.writeError) run.writeErrors.NoteFailed(PageAction(job.row), job.refusedPath.string(), job.writeError);
    // A write error can stop the run; a plain preview failure only counts as failed.
    return !run.writeErrors.stopped();
  }
  if (const platform::FolderFault& fault = job.outputFolderFault) {
    run.lastError = platform::FolderFaultText(fault);
    PstLog("write_fail", run.lastError.c_str());
    run.writeErrors.NoteFailed("create folder", fault.part.string(), fault.cause);
    return !run.writeErrors.stopped();
  }
  // Bodiless pages are still written and counted ok; they are only listed apart.
  if (job.bodiless) NoteBodilessPage(job.row);
  PstLog("write", job.output.c_str());
  // Logged here rather than on the worker, so the note lands next to its message's write line.
  if (!job.pdf.textLayerNote().empty()) PstLog("pdf_text_layer", job.pdf.textLayerNote().c_str());
  // HTML and text outputs were already written by the worker; only a PDF is still waiting to be
  // placed.
  if (job.converted && IsPdfFormat(options.outputFormat)) {
    job.converted = job.pdf.Place(job.error, job.writeError, job.writePlace);
  }
  if (!job.converted) {
    run.lastError = job.error;
    PstLog("write_fail", job.error.c_str());
    if (job.writeError) run.writeErrors.Note(job.writePlace, job.writeError);
    return !run.writeErrors.stopped();
  }
  ++run.ok;
  Progress(options, run.ok, total);
  PstLog("ok", job.output.c_str());
  std::error_code status;
  const auto bytes = fs::file_size(job.output, status);
  // The size is logged only when it can be read; failing to read it does not change the result.
  if (!status) PstLog("bytes", std::to_string(bytes).c_str());
  return true;
}

bool ExportEachMessage(PstArchive& archive, const fs::path& destination, const PdfExportOptions& options,
                       const fs::path& converter) {
  const auto total = static_cast<std::int32_t>(options.selectedMessages->size());
  EachRun run;
  // Each worker hands its pages to a converter kept running; they end with the run.
  PageRunnerPool converters(LongLivedConverter(converter));
  MessagePipelineSteps steps;
  steps.threads = ConverterThreads(options, options.selectedMessages->size());
  // Both lambdas capture locals by reference. RunMessagePipeline returns only after its workers
  // are joined, so the references stay valid.
  steps.convert = [&](MessageJob& job) { ConvertMessage(job, options, converter, converters); };
  steps.finish = [&](MessageJob& job) { return FinishMessage(job, options, total, run); };
  RunMessagePipeline(archive, destination, options, steps);
  const ExportWriteErrors& writeErrors = run.writeErrors;
  const std::int32_t tried = run.tried;
  const std::int32_t ok = run.ok;
  const std::string& lastError = run.lastError;
  Progress(options, ok, total);
  lastConvertedCount = ok;
  PstLog("convert_done", DoneCounts(ok, tried).c_str());
  // A stopped destination outranks every other outcome, and the message reports how many messages
  // made it.
  if (writeErrors.stopped()) {
    return FailWith(writeErrors.stopText() + " " + std::to_string(ok) + " of " + std::to_string(total) +
                    " messages written.");
  }
  // Success needs at least one written message and no failures. Some written gives an incomplete
  // error; none gives the last error or a generic one.
  if (ok > 0 && FailedCount(ok, tried) == 0) return true;
  if (ok > 0) return FailWith(IncompleteText(ok, tried, lastError));
  if (!lastError.empty()) return FailWith(lastError);
  return FailWith(tried > 0 ? "No messages exported." : "No messages to export.");
}

bool ExportMerged(PstArchive& archive, const fs::path& destination, const PdfExportOptions& options,
                  const fs::path& converter) {
  const std::vector<std::int32_t>& selected = *options.selectedMessages;
  const auto total = static_cast<std::int32_t>(selected.size());
  MergedHtmlDocument document;
  // Page folders are collected and all deleted after the loop, including when it breaks early.
  std::vector<fs::path> pageFolders;
  std::int32_t tried = 0;
  std::int32_t handled = 0;
  std::int32_t added = 0;
  std::string lastError;
  ExportWriteErrors workErrors;
  for (const std::int32_t index : selected) {
    MessageRow row;
    // Unknown indices are skipped and not counted as tried.
    if (!ReadRow(archive, index, row)) continue;
    ++tried;
    fs::path page;
    fs::path pageFolder;
    std::string error;
    bool bodiless = false;
    std::error_code writeError;
    fs::path refusedPath;
    if (!archive.WriteMessagePreviewAt(index, page, pageFolder, error, &bodiless, &writeError, &refusedPath)) {
      NotePreviewFailure(error, lastError);
      // A failed preview may still leave a folder behind, which is deleted with the rest.
      if (!pageFolder.empty()) pageFolders.push_back(pageFolder);
      if (writeError) workErrors.NoteFailed(PageAction(row), refusedPath.string(), writeError);
      // Only a stopped work-folder disk ends the loop; other preview failures move on to the next
      // message.
      if (workErrors.stopped()) break;
    } else {
      if (bodiless) NoteBodilessPage(row);
      pageFolders.push_back(pageFolder);
      std::string html;
      if (ReadFileBytes(page, html)) {
        document.AddPage(html);
        ++added;
      } else {
        // An unreadable page counts as tried but not added, so it shows as failed in the
        // incomplete text.
        lastError = "Cannot read the page of a message: " + page.string() + ".";
      }
    }
    // Progress here counts messages handled, not messages added, and skips unknown indices.
    ++handled;
    Progress(options, handled, total);
  }
  for (const fs::path& folder : pageFolders) DeleteDirectoryTree(folder);
  if (workErrors.stopped()) {
    PstLog("convert_done", DoneCounts(0, tried, " merged=1").c_str());
    return FailWith(workErrors.stopText());
  }
  if (document.empty()) {
    PstLog("convert_done", DoneCounts(0, tried, " merged=1").c_str());
    if (tried > 0 && !lastError.empty()) return FailWith("No messages exported. Last error: " + lastError);
    return FailWith(tried > 0 ? "No messages exported." : "No messages to export.");
  }
  platform::FolderFault fault;
  // An empty extension makes this a folder name such as pst_merge-4, which is created next.
  const fs::path workFolder = NextWorkPath("pst_merge", "", fault);
  if (!fault) fault = platform::MakeFolder(workFolder);
  if (fault) {
    PstLog("convert_done", DoneCounts(0, tried, " merged=1").c_str());
    return FailWith(platform::FolderFaultText(fault));
  }
  const fs::path combinedHtml = workFolder / "combined.html";
  // On failure the work folder is removed before returning, and no convert_done line is logged.
  if (const std::error_code written = platform::WriteFileAside(combinedHtml, document.Finish())) {
    DeleteDirectoryTree(workFolder);
    return FailWith("Cannot write combined HTML. " + CannotWriteText(combinedHtml, written));
  }
  // The merged PDF always goes to combined.pdf at the top of the destination, whatever flatOutput
  // says.
  const fs::path output = destination / "combined.pdf";
  PstLog("write_merged", output.c_str());
  std::string error;
  std::error_code writeError;
  std::string writePlace;
  // The work target sits in the same work folder, so the one deletion below clears both the HTML
  // and any leftover PDF.
  const bool converted = ConvertToPdf(converter, combinedHtml, output, kMergedTimeoutSeconds,
                                      workFolder / "combined.pdf", error, writeError, writePlace);
  DeleteDirectoryTree(workFolder);
  if (!converted) {
    PstLog("convert_done", DoneCounts(0, tried, " merged=1").c_str());
    return FailWith(error);
  }
  // Progress jumps to total of total even when some messages were not added.
  Progress(options, total, total);
  lastConvertedCount = added;
  PstLog("convert_done", DoneCounts(added, tried, " merged=1").c_str());
  // A PDF was written, yet any message left out still makes the run fail, and the text names the
  // output.
  if (FailedCount(added, tried) > 0) return FailWith(IncompleteText(added, tried, lastError, "in " + output.string()));
  return true;
}

}  // namespace

bool ConvertPreviewToOutput(const fs::path& page, const fs::path& output, std::int32_t outputFormat,
                            const fs::path& converter, std::string& error, std::error_code* writeError,
                            std::string* writePlace) {
  // Error is cleared first, so a successful conversion leaves it empty. writeError and writePlace
  // are set only when their pointers are given.
  error.clear();
  std::error_code written;
  // Defaults to the output; ConvertToPdf may replace it with the work file when that is where the
  // write failed.
  std::string place = output.string();
  bool converted = false;
  if (outputFormat == kHtmlOutput) {
    written = CopyFileAside(page, output);
    converted = !written;
    if (!converted) error = CannotWriteText(output, written);
  } else if (outputFormat == kTextOutput) {
    converted = HtmlFileToTextFile(page, output, error, &written);
    // A disk error replaces the converter's own text with the write message.
    if (written) error = CannotWriteText(output, written);
  } else if (converter.empty()) {
    error = "wkhtmltopdf path not configured.";
  } else {
    const fs::path workTarget = PdfWorkTarget(error);
    // Without a work target no PDF is attempted, and error already names the folder at fault.
    converted = !workTarget.empty() &&
                ConvertToPdf(converter, page, output, kMessageTimeoutSeconds, workTarget, error, written, place);
  }
  if (writeError != nullptr) *writeError = written;
  if (writePlace != nullptr) *writePlace = place;
  return converted;
}

bool ExportPstMessagesToPdf(PstArchive& archive, const fs::path& typedDestination,
                            const PdfExportOptions& options) {
  // Results of an earlier run on this thread are cleared before any check can fail.
  SetLastEngineError({});
  lastConvertedCount = 0;
  lastMessagesWithoutBody.clear();
  if (!archive.isOpen) return FailWith("PST archive is not open.");
  if (typedDestination.empty()) return FailWith("Output directory is empty.");
  // The converter runs in a work folder of its own: a relative destination is made whole here.
  std::error_code absoluteError;
  // Example: "out/../pdf" with working directory /work becomes /work/pdf.
  const fs::path destination = fs::absolute(typedDestination, absoluteError).lexically_normal();
  if (absoluteError) return FailWith("Output directory is empty.");
  if (const std::string notAFolder = platform::NotAFolderText(destination); !notAFolder.empty()) {
    return FailWith(notAFolder);
  }
  if (!options.selectedMessages || options.selectedMessages->empty()) return FailWith("No messages to export.");
  // An explicit path is used as given; otherwise the converter is looked up, which may find none.
  const fs::path converter = options.wkhtmltopdfPath.empty() ? FindWkhtmltopdf() : options.wkhtmltopdfPath;
  const bool pdf = IsPdfFormat(options.outputFormat);
  // HTML and text need no converter, so a missing one fails only PDF runs.
  if (pdf && converter.empty()) return FailWith("wkhtmltopdf path not configured.");
  if (const platform::FolderFault fault = platform::MakeFolder(destination)) {
    return FailWith(platform::FolderFaultText(fault));
  }
  // What killed runs left is removed before this run can stop at its first message.
  platform::RemoveStaleAsideFiles(destination);
  PstLog("convert_start", destination.c_str());
  PstLog("messages", std::to_string(options.selectedMessages->size()).c_str());
  PstLog("flat_output", options.flatOutput ? "1" : "0");
  PstLog("wkhtml", converter.empty() ? "(wkhtml not found)" : converter.c_str());
  // Merging applies only to PDF. With HTML or text, mergeIntoOne is ignored and each message is
  // written on its own.
  if (options.mergeIntoOne && pdf) return ExportMerged(archive, destination, options, converter);
  return ExportEachMessage(archive, destination, options, converter);
}

bool ExportPstToPdf(const fs::path& mailbox, const fs::path& destination, const PdfExportOptions& options) {
  SetLastEngineError({});
  lastMessagesWithoutBody.clear();
  if (mailbox.empty()) return FailWith("PST path is empty.");
  if (destination.empty()) return FailWith("Output directory is empty.");
  if (const std::string notAFolder = platform::NotAFolderText(destination); !notAFolder.empty()) {
    return FailWith(notAFolder);
  }
  PstArchive archive;
  std::string error;
  if (!archive.Open(mailbox, error, false)) return FailWith(error.empty() ? "Cannot open PST." : error);
  // A given selection wins over folderPaths, which is then not applied.
  if (options.selectedMessages && !options.selectedMessages->empty()) {
    return ExportPstMessagesToPdf(archive, destination, options);
  }
  std::vector<std::int32_t> chosen;
  {
    // Messages and folders are scanned under one lock, so indices and paths agree.
    const PstArchive::PriorityLock lock(archive);
    for (std::size_t i = 0; i < archive.messages.size(); ++i) {
      const std::int32_t folder = archive.messages[i].folderIndex;
      const bool valid = folder >= 0 && static_cast<std::size_t>(folder) < archive.folders.size();
      // Without folderPaths every message is chosen, even one whose folder index is invalid; with
      // folderPaths, such messages are skipped.
      if (options.folderPaths &&
          (!valid || !FolderPathMatches(archive.folders[static_cast<std::size_t>(folder)].path, *options.folderPaths))) {
        continue;
      }
      chosen.push_back(static_cast<std::int32_t>(i));
    }
  }
  if (chosen.empty()) {
    return FailWith(options.folderPaths ? "No messages in selected folders." : "No messages in this PST.");
  }
  // A copy carries the choice, so the caller's options stay untouched.
  PdfExportOptions withChoice = options;
  withChoice.selectedMessages = std::move(chosen);
  return ExportPstMessagesToPdf(archive, destination, withChoice);
}

// The count from the last run started on this thread.
std::int32_t GetLastConvertedCount() { return lastConvertedCount; }

const std::vector<MessageWithoutBody>& GetLastMessagesWithoutBody() { return lastMessagesWithoutBody; }

}  // namespace brantic
