#include "mail/helpers/pdf_joiner.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/temp_sibling.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t MillisecondsSince(Clock::time_point start) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Reads a whole PDF; the file is closed by the library.
std::unique_ptr<QPDF> OpenPdf(const std::filesystem::path& path, FILE* file) {
  auto document = std::make_unique<QPDF>();
  document->setSuppressWarnings(true);
  const std::string description = path.string();
  document->processFile(description.c_str(), file, true);
  return document;
}

bool JoinParts(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& output,
               std::uint32_t& elapsedMilliseconds, std::string& error) {
  elapsedMilliseconds = 0;
  if (parts.empty()) {
    error = "No PDF parts to merge.";
    return false;
  }
  const Clock::time_point start = Clock::now();
  // Sources stay open until the output is written: its pages refer to their objects.
  std::vector<std::unique_ptr<QPDF>> sources;
  std::filesystem::path workFile;
  try {
    QPDF joined;
    joined.emptyPDF();
    QPDFPageDocumentHelper joinedPages(joined);
    for (const std::filesystem::path& part : parts) {
      FILE* file = std::fopen(part.c_str(), "rb");
      if (file == nullptr) {
        elapsedMilliseconds = 0;
        error = "Cannot open a rendered PDF part.";
        return false;
      }
      sources.push_back(OpenPdf(part, file));
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*sources.back()).getAllPages()) {
        joinedPages.addPage(page, false);
      }
    }
    workFile = MakeTempSibling(output, ".pdf");
    FILE* out = workFile.empty() ? nullptr : std::fopen(workFile.c_str(), "wb");
    if (out == nullptr) {
      if (!workFile.empty()) RemoveQuietly(workFile);
      error = "Cannot create the combined PDF.";
      return false;
    }
    // The writer keeps the description's pointer until it is done.
    const std::string description = output.string();
    QPDFWriter writer(joined);
    writer.setOutputFile(description.c_str(), out, true);
    writer.write();
  } catch (const std::exception& failure) {
    if (!workFile.empty()) RemoveQuietly(workFile);
    elapsedMilliseconds = MillisecondsSince(start);
    error = std::string("Joining the rendered blocks into one PDF failed: ") + failure.what();
    return false;
  }
  elapsedMilliseconds = MillisecondsSince(start);
  if (!ReplaceWithFile(workFile, output)) {
    RemoveQuietly(workFile);
    error = "Cannot create the combined PDF.";
    return false;
  }
  return true;
}

}  // namespace

bool MergePdfParts(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& output,
                   std::uint32_t& elapsedMilliseconds, std::string& error) {
  if (JoinParts(parts, output, elapsedMilliseconds, error)) return true;
  // The earlier output stays while the join works; a failed join must not leave it looking new.
  RemoveQuietly(output);
  return false;
}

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
