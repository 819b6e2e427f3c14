// One page's PDF made by the converter and kept under a work name until it is put at its
// output, so that PDFs made at the same time reach their names in an order of the caller's choosing.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

class PageRunner;

namespace brantic {

class StagedPdf {
 public:
  StagedPdf() = default;
  // Removes a PDF that was not put at its output.
  ~StagedPdf();
  StagedPdf(const StagedPdf&) = delete;
  StagedPdf& operator=(const StagedPdf&) = delete;

  // Runs the converter on the page for `output`, by the worker's long-lived converter when
  // pages is given (html_to_pdf_runner.h). The PDF waits beside the output, or at
  // `workTarget` when the output path is not ASCII. False with the converter's error, and
  // writeError when the disk told why, with the file it refused in writePlace: the output,
  // or "the work file <workTarget>" ("Cannot write the work file <workTarget>: <reason>." in
  // error); an earlier file at the output stays as it was.
  bool Convert(const std::filesystem::path& converter, const std::filesystem::path& page,
               const std::filesystem::path& output, unsigned timeoutSeconds, const std::filesystem::path& workTarget,
               std::string& error, std::error_code& writeError, std::string& writePlace,
               PageRunner* pages = nullptr);
  // When the text layer of a CJK page could not be rewritten: what kept it, naming the output.
  const std::string& textLayerNote() const { return textLayerNote_; }

  // Puts the converted PDF at its output, replacing an earlier file. False with
  // "Cannot write <output>: <reason>." and its writeError, the output in writePlace; the
  // earlier file then stays.
  bool Place(std::string& error, std::error_code& writeError, std::string& writePlace);

 private:
  std::filesystem::path output_;
  std::filesystem::path staged_;  // empty once placed or removed
  bool throughWork_ = false;
  std::string textLayerNote_;
};

}  // namespace brantic
