/*
 * Runs the converter for one page and keeps its PDF under a work name until Place puts it at the
 * output, so Convert must come before Place. An output path that is not ASCII sends the converter
 * to the work target, and Place copies that file. Otherwise Place renames the file staged beside
 * the output.
 */
#include "mail/export/staged_pdf.h"

#include "mail/export/pdf_export_names.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/temp_sibling.h"

namespace fs = std::filesystem;

namespace brantic {

StagedPdf::~StagedPdf() {
  if (!staged_.empty()) RemoveQuietly(staged_);
}

bool StagedPdf::Convert(const fs::path& converter, const fs::path& page, const fs::path& output,
                        unsigned timeoutSeconds, const fs::path& workTarget, std::string& error,
                        std::error_code& writeError, std::string& writePlace, PageRunner* pages) {
  output_ = output;
  // Kept for Place, which picks copy or rename by it.
  throughWork_ = PathHasNonAscii(output);
  ProcessRunResult result;
  bool converted = false;
  if (throughWork_) {
    converted = RunWkhtmltopdf(converter, page, workTarget, timeoutSeconds, result, error, pages);
    if (converted) staged_ = workTarget;
  } else {
    converted = RunWkhtmltopdfStaged(converter, page, output, timeoutSeconds, result, error, staged_, pages);
  }
  writeError = result.writeError;
  writePlace = output.string();
  textLayerNote_ = TextLayerNoteFor(result.textLayerNote, throughWork_ ? workTarget : output, output);
  // A failed direct run returns here with the converter's own error; only a failed work-target run
  // names the work file.
  if (converted || !throughWork_) return converted;
  if (writeError) {
    writePlace = "the work file " + workTarget.string();
    error = "Cannot write " + writePlace + ": " + writeError.message() + ".";
  }
  NoteKeptTarget(output, error);
  return false;
}

bool StagedPdf::Place(std::string& error, std::error_code& writeError, std::string& writePlace) {
  writeError = throughWork_ ? CopyFileAside(staged_, output_) : RenameOverTarget(staged_, output_);
  // The work file is removed even after a good copy; a staged file is removed only when its rename
  // failed.
  if (throughWork_ || writeError) RemoveQuietly(staged_);
  staged_.clear();
  if (!writeError) return true;
  writePlace = output_.string();
  error = CannotWriteText(output_, writeError);
  NoteKeptTarget(output_, error);
  return false;
}

}  // namespace brantic
