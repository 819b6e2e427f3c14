/*
 * Joins parts with qpdf. Each part is parsed into its own QPDF, kept alive in sources, and its
 * pages are appended to an empty document. The result streams through an AsideFilePipeline into a
 * work file that Commit puts at the output only after every write succeeded. CountPdfPages reuses
 * OpenPdf and turns any open or parse failure into -1.
 */
#include "mail/helpers/pdf_joiner.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "mail/helpers/aside_file_pipeline.h"
#include "mail/helpers/file_helpers.h"
#include "platform/aside_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds since start, truncated and narrowed to 32 bits.
std::uint32_t MillisecondsSince(Clock::time_point start) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Reads a whole PDF; the file is closed by the library.
std::unique_ptr<QPDF> OpenPdf(const std::filesystem::path& path, FILE* file) {
  auto document = std::make_unique<QPDF>();
  document->setSuppressWarnings(true);
  const std::string description = path.string();
  // With close_file true the document owns the FILE and closes it; the path string only names the
  // file in qpdf's messages.
  document->processFile(description.c_str(), file, true);
  return document;
}

// Sets the message and, when the caller asked, the cause; always false, so callers can return it
// directly.
bool FailToWrite(const std::filesystem::path& output, const std::error_code& cause, std::string& error,
                 std::error_code* writeError) {
  error = CannotWriteText(output, cause);
  if (writeError != nullptr) *writeError = cause;
  return false;
}

}  // namespace

bool MergePdfParts(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& output,
                   std::uint32_t& elapsedMilliseconds, std::string& error, std::error_code* writeError) {
  // Outputs are reset first, so every return describes this call only.
  elapsedMilliseconds = 0;
  if (writeError != nullptr) writeError->clear();
  if (parts.empty()) {
    error = "No PDF parts to merge.";
    return false;
  }
  const Clock::time_point start = Clock::now();
  // Sources stay open until the output is written: its pages refer to their objects.
  std::vector<std::unique_ptr<QPDF>> sources;
  // file and written outlive the try block, so that Commit runs after the writer and the joined
  // document are gone.
  platform::AsideFile file;
  std::error_code written;
  try {
    QPDF joined;
    joined.emptyPDF();
    QPDFPageDocumentHelper joinedPages(joined);
    for (const std::filesystem::path& part : parts) {
      FILE* input = std::fopen(part.c_str(), "rb");
      if (input == nullptr) {
        // An unopenable part ends the call before any work file exists, with the time reported as
        // 0.
        elapsedMilliseconds = 0;
        error = "Cannot open a rendered PDF part.";
        return false;
      }
      sources.push_back(OpenPdf(part, input));
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*sources.back()).getAllPages()) {
        // Appending keeps list order, then page order within each part.
        joinedPages.addPage(page, false);
      }
    }
    std::error_code created;
    // The work file is made only after every part has been parsed; a create failure leaves the
    // output as it was.
    file = platform::AsideFile::Create(output, platform::Placement::kReplace, created, 0666);
    if (created) {
      error = "Cannot create the combined PDF.";
      return false;
    }
    AsideFilePipeline pipeline(file, "combined PDF");
    QPDFWriter writer(joined);
    writer.setOutputPipeline(&pipeline);
    writer.write();
    // The pipeline's recorded write error is read while the pipeline still exists.
    written = pipeline.error();
  } catch (const std::exception& failure) {
    // A qpdf failure while reading a part or writing reports the time spent so far.
    elapsedMilliseconds = MillisecondsSince(start);
    error = std::string("Joining the rendered blocks into one PDF failed: ") + failure.what();
    return false;
  }
  // Commit runs only when every write succeeded; its own failure takes the same write-error path.
  if (!written) written = file.Commit();
  elapsedMilliseconds = MillisecondsSince(start);
  if (written) return FailToWrite(output, written, error, writeError);
  return true;
}

// -1 when the file cannot be opened or qpdf throws while parsing; otherwise the page count, which
// can be 0.
int CountPdfPages(const std::filesystem::path& pdf) {
  FILE* file = std::fopen(pdf.c_str(), "rb");
  if (file == nullptr) return -1;
  try {
    std::unique_ptr<QPDF> document = OpenPdf(pdf, file);
    return static_cast<int>(QPDFPageDocumentHelper(*document).getAllPages().size());
  } catch (const std::exception&) {
    return -1;
  }
}
