#include "mail/export/pst_to_pdf.h"

#include <atomic>
#include <system_error>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/export/merged_html.h"
#include "mail/export/pdf_export_names.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/html_text.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/wkhtmltopdf_lookup.h"
#include "mail/helpers/work_folder.h"
#include "mail/log/engine_error.h"
#include "mail/log/pst_log.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace brantic {
namespace {

constexpr unsigned kMessageTimeoutSeconds = 120;
constexpr unsigned kMergedTimeoutSeconds = 300;

thread_local std::int32_t lastConvertedCount = 0;
thread_local std::vector<MessageWithoutBody> lastMessagesWithoutBody;
// Numbers the work names of runs and conversions, so that two in one process never meet.
std::atomic<unsigned> workNameCounter{0};

fs::path NextWorkPath(const char* stem, const char* extension) {
  return GetWorkTempFolder() / (std::string(stem) + "-" + std::to_string(workNameCounter.fetch_add(1)) + extension);
}

// Runs the converter into `output`, through a work file when the output path is not ASCII.
bool ConvertToPdf(const fs::path& converter, const fs::path& page, const fs::path& output, unsigned timeoutSeconds,
                  const fs::path& workTarget, const char* copyFailedText, std::string& error) {
  const bool throughWork = PathHasNonAscii(output);
  const fs::path target = throughWork ? workTarget : output;
  ProcessRunResult result;
  if (!RunWkhtmltopdf(converter, page, target, timeoutSeconds, result, error)) return false;
  if (!throughWork) return true;
  const bool copied = CopyFileReplace(target, output);
  std::error_code ignored;
  fs::remove(target, ignored);
  if (!copied) error = copyFailedText;
  return copied;
}

void Progress(const PdfExportOptions& options, std::int32_t done, std::int32_t total) {
  if (options.progress != nullptr) options.progress(options.progressUser, done, total);
}

struct MessageRow {
  std::string subject;
  std::wstring folderPath;
  bool folderValid = false;
};

bool ReadRow(PstArchive& archive, std::int32_t index, MessageRow& row) {
  const PstArchive::PriorityLock lock(archive);
  if (index < 0 || static_cast<std::size_t>(index) >= archive.messages.size()) return false;
  const PstMessageInfo& info = archive.messages[static_cast<std::size_t>(index)];
  row.subject = info.subject;
  row.folderValid = info.folderIndex >= 0 && static_cast<std::size_t>(info.folderIndex) < archive.folders.size();
  if (row.folderValid) row.folderPath = archive.folders[static_cast<std::size_t>(info.folderIndex)].path;
  return true;
}

std::string PreviewError(const std::string& text) { return text.empty() ? "Preview HTML failed." : text; }

// Logs a failed page; a message without a body is also recorded by its folder and subject.
void NotePreviewFailure(const MessageRow& row, const std::string& error) {
  PstLog("preview_fail", PreviewError(error).c_str());
  if (error != kNoMessageBodyText) return;
  lastMessagesWithoutBody.push_back({row.folderPath, row.subject});
  PstLog("no_body", (platform::WideToUtf8(row.folderPath) + "/" + row.subject).c_str());
}

bool FailWith(const std::string& text) {
  SetLastEngineError(text);
  return false;
}

std::string DoneCounts(std::int32_t ok, std::int32_t tried, const char* tail = "") {
  return "ok=" + std::to_string(ok) + " tried=" + std::to_string(tried) + tail;
}

bool ExportEachMessage(PstArchive& archive, const fs::path& destination, const PdfExportOptions& options,
                       const fs::path& converter) {
  const std::vector<std::int32_t>& selected = *options.selectedMessages;
  const auto total = static_cast<std::int32_t>(selected.size());
  UsedMessageNames used;
  std::int32_t tried = 0;
  std::int32_t ok = 0;
  std::string lastError;
  for (const std::int32_t index : selected) {
    MessageRow row;
    if (!ReadRow(archive, index, row)) continue;
    ++tried;
    Progress(options, ok, total);
    if (!row.folderValid) continue;
    fs::path page;
    fs::path pageFolder;
    std::string error;
    if (!archive.WriteMessagePreviewAt(index, page, pageFolder, error)) {
      lastError = PreviewError(error);
      NotePreviewFailure(row, error);
      continue;
    }
    const fs::path output =
        BuildPdfOutputPath(row.subject, row.folderPath, destination, options.outputFormat, used, options.flatOutput);
    PstLog("write", output.c_str());
    const bool converted = ConvertPreviewToOutput(page, output, options.outputFormat, converter, error);
    DeleteDirectoryTree(pageFolder);
    if (!converted) {
      lastError = error;
      PstLog("write_fail", error.c_str());
      continue;
    }
    ++ok;
    Progress(options, ok, total);
    PstLog("ok", output.c_str());
    std::error_code status;
    const auto bytes = fs::file_size(output, status);
    if (!status) PstLog("bytes", std::to_string(bytes).c_str());
  }
  Progress(options, ok, total);
  lastConvertedCount = ok;
  if (ok > 0) {
    PstLog("convert_done", DoneCounts(ok, tried).c_str());
    return true;
  }
  PstLog("convert_done", DoneCounts(0, tried).c_str());
  if (!lastError.empty()) return FailWith(lastError);
  return FailWith(tried > 0 ? "No messages exported." : "No messages to export.");
}

bool ExportMerged(PstArchive& archive, const fs::path& destination, const PdfExportOptions& options,
                  const fs::path& converter) {
  const std::vector<std::int32_t>& selected = *options.selectedMessages;
  const auto total = static_cast<std::int32_t>(selected.size());
  MergedHtmlDocument document;
  std::vector<fs::path> pageFolders;
  std::int32_t tried = 0;
  std::int32_t ok = 0;
  for (const std::int32_t index : selected) {
    MessageRow row;
    if (!ReadRow(archive, index, row)) continue;
    ++tried;
    fs::path page;
    fs::path pageFolder;
    std::string error;
    if (!archive.WriteMessagePreviewAt(index, page, pageFolder, error)) {
      NotePreviewFailure(row, error);
    } else {
      pageFolders.push_back(pageFolder);
      std::string html;
      if (ReadFileBytes(page, html)) document.AddPage(html);
    }
    ++ok;
    Progress(options, ok, total);
  }
  for (const fs::path& folder : pageFolders) DeleteDirectoryTree(folder);
  if (document.empty()) {
    PstLog("convert_done", DoneCounts(0, tried, " merged=1").c_str());
    return FailWith(tried > 0 ? "No messages exported." : "No messages to export.");
  }
  const fs::path workFolder = NextWorkPath("pst_merge", "");
  EnsureDirectory(workFolder);
  const fs::path combinedHtml = workFolder / "combined.html";
  if (!WriteFileBytes(combinedHtml, document.Finish())) {
    DeleteDirectoryTree(workFolder);
    return FailWith("Cannot write combined HTML.");
  }
  const fs::path output = destination / "combined.pdf";
  PstLog("write_merged", output.c_str());
  std::string error;
  const bool converted = ConvertToPdf(converter, combinedHtml, output, kMergedTimeoutSeconds,
                                      workFolder / "combined.pdf",
                                      "Could not write the combined PDF to the destination folder.", error);
  DeleteDirectoryTree(workFolder);
  if (!converted) return FailWith(error);
  Progress(options, total, total);
  lastConvertedCount = ok;
  PstLog("convert_done", DoneCounts(ok, tried, " merged=1").c_str());
  return true;
}

}  // namespace

bool ConvertPreviewToOutput(const fs::path& page, const fs::path& output, std::int32_t outputFormat,
                            const fs::path& converter, std::string& error) {
  error.clear();
  if (outputFormat == kHtmlOutput) {
    if (CopyFileReplace(page, output)) return true;
    error = "Could not write the HTML to the destination folder.";
    return false;
  }
  if (outputFormat == kTextOutput) return HtmlFileToTextFile(page, output, error);
  if (converter.empty()) {
    error = "wkhtmltopdf path not configured.";
    return false;
  }
  return ConvertToPdf(converter, page, output, kMessageTimeoutSeconds, NextWorkPath("pst_wkhtml_out", ".pdf"),
                      "Could not write the PDF to the destination folder.", error);
}

bool ExportPstMessagesToPdf(PstArchive& archive, const fs::path& destination, const PdfExportOptions& options) {
  SetLastEngineError({});
  lastConvertedCount = 0;
  lastMessagesWithoutBody.clear();
  if (!archive.isOpen) return FailWith("PST archive is not open.");
  if (destination.empty()) return FailWith("Output directory is empty.");
  if (!options.selectedMessages || options.selectedMessages->empty()) return FailWith("No messages to export.");
  const fs::path converter = options.wkhtmltopdfPath.empty() ? FindWkhtmltopdf() : options.wkhtmltopdfPath;
  const bool pdf = options.outputFormat != kHtmlOutput && options.outputFormat != kTextOutput;
  if (pdf && converter.empty()) return FailWith("wkhtmltopdf path not configured.");
  EnsureDirectory(destination);
  PstLog("convert_start", destination.c_str());
  PstLog("messages", std::to_string(options.selectedMessages->size()).c_str());
  PstLog("flat_output", options.flatOutput ? "1" : "0");
  PstLog("wkhtml", converter.empty() ? "(wkhtml not found)" : converter.c_str());
  if (options.mergeIntoOne && pdf) return ExportMerged(archive, destination, options, converter);
  return ExportEachMessage(archive, destination, options, converter);
}

bool ExportPstToPdf(const fs::path& mailbox, const fs::path& destination, const PdfExportOptions& options) {
  SetLastEngineError({});
  lastMessagesWithoutBody.clear();
  if (mailbox.empty()) return FailWith("PST path is empty.");
  if (destination.empty()) return FailWith("Output directory is empty.");
  PstArchive archive;
  std::string error;
  if (!archive.Open(mailbox, error, false)) return FailWith(error.empty() ? "Cannot open PST." : error);
  if (options.selectedMessages && !options.selectedMessages->empty()) {
    return ExportPstMessagesToPdf(archive, destination, options);
  }
  std::vector<std::int32_t> chosen;
  {
    const PstArchive::PriorityLock lock(archive);
    for (std::size_t i = 0; i < archive.messages.size(); ++i) {
      const std::int32_t folder = archive.messages[i].folderIndex;
      const bool valid = folder >= 0 && static_cast<std::size_t>(folder) < archive.folders.size();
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
  PdfExportOptions withChoice = options;
  withChoice.selectedMessages = std::move(chosen);
  return ExportPstMessagesToPdf(archive, destination, withChoice);
}

std::int32_t GetLastConvertedCount() { return lastConvertedCount; }

const std::vector<MessageWithoutBody>& GetLastMessagesWithoutBody() { return lastMessagesWithoutBody; }

}  // namespace brantic
