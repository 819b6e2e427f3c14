/*
 * Converts an HTML page to PDF without network access. The page is read, its remote references are
 * removed, and the result is written as a copy beside the page, or in a job folder of its own when
 * that fails. wkhtmltopdf then runs on the copy, and any converter fault is reported against the
 * file the caller named.
 */
#include "emlconv/offline_pdf.h"

#include <optional>
#include <system_error>

#include "emlconv/converter_fault_text.h"
#include "emlconv/job_folder.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/remote_references.h"
#include "mail/helpers/temp_sibling.h"
#include "mail/log/eml_log.h"
#include "platform/aside_file.h"

namespace quillfen {

bool RunOfflineWkhtmltopdf(const std::filesystem::path& tool, const std::filesystem::path& page,
                           const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                           std::string& error, const std::filesystem::path& namedOutput, PageRunner* pages) {
  std::string html;
  if (!ReadFileBytes(page, html)) {
    result = ProcessRunResult{};
    error = "HTML input not found.";
    return false;
  }
  std::string offline;
  // When removal fails, the original HTML is converted unchanged.
  if (!RemoveRemoteReferences(html, offline)) offline = std::move(html);
  // The file that could not be written (the page's folder when no copy could be made there) and why.
  std::error_code written;
  std::filesystem::path copy = MakeTempSibling(page, ".html", &written);
  std::filesystem::path failed = copy.empty() ? page.parent_path() : copy;
  std::optional<JobFolderGuard> ownFolder;
  // Covers both cases where no copy exists: no sibling name could be made, or writing it failed.
  // Any partial copy is removed, and a job folder is tried instead. ownFolder keeps its guard
  // alive until the function returns.
  if (copy.empty() || (written = platform::WriteFileAside(copy, offline))) {
    std::error_code ignored;
    if (!copy.empty()) std::filesystem::remove(copy, ignored);
    platform::FolderFault fault;
    const std::filesystem::path jobFolder = MakeJobFolder(fault);
    if (fault) {
      failed = fault.part;
      written = fault.cause;
    } else {
      ownFolder.emplace(jobFolder);
      copy = jobFolder / "page.html";
      if ((written = platform::WriteFileAside(copy, offline))) failed = copy;
    }
    if (written) {
      result = ProcessRunResult{};
      error = "Cannot write the page for the PDF converter. " + CannotWriteText(failed, written);
      return false;
    }
  }
  const bool converted = RunWkhtmltopdf(tool, copy, output, timeoutSeconds, result, error, pages);
  // Only faults of the converter itself get the rewritten text. Other failures keep the runner's
  // error.
  if (!converted && result.fault != ConverterFault::kNone) {
    EmlLogPrintf("quillfen: %s on %s: %s", tool.c_str(), copy.c_str(), error.c_str());
    error = ConverterFaultText(result, namedOutput.empty() ? output : namedOutput);
    NoteKeptTarget(output, error);
  }
  if (!result.textLayerNote.empty()) {
    const std::string note =
        namedOutput.empty() ? result.textLayerNote : TextLayerNoteFor(result.textLayerNote, output, namedOutput);
    EmlLogPrintf("quillfen: %s", note.c_str());
  }
  std::error_code ignored;
  // The copy is removed after every run, whether the conversion succeeded or failed.
  std::filesystem::remove(copy, ignored);
  return converted;
}

}  // namespace quillfen
