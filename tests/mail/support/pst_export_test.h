// A fixture for PST to PDF, HTML and text runs with the stand-in converter: a scratch folder
// that stands as $XDG_RUNTIME_DIR (so that the work folders lie in it), with the mailbox's
// path and the converter in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace testsupport {

class PstExportTest : public ::testing::Test {
 protected:
  // Exports the whole mailbox into flat output; keeps the run's error and converted count.
  bool RunExport(std::int32_t format, bool merged, const std::filesystem::path& destination) {
    brantic::PdfExportOptions options;
    options.wkhtmltopdfPath = converter_.tool();
    options.outputFormat = format;
    options.mergeIntoOne = merged;
    options.flatOutput = true;
    options.converterThreads = converterThreads_;
    const bool exported = brantic::ExportPstToPdf(mailbox_, destination, options);
    error_ = GetLastEngineError();
    converted_ = brantic::GetLastConvertedCount();
    return exported;
  }

  ScratchRuntimeFolder runtime_;
  std::filesystem::path mailbox_ = runtime_.path() / "mailbox.pst";
  std::filesystem::path converterFolder_ =
      (std::filesystem::create_directories(runtime_.path() / "converter"), runtime_.path() / "converter");
  FakeConverter converter_{converterFolder_};
  std::string error_;
  std::int32_t converted_ = -1;
  unsigned converterThreads_ = 0;  // 0: one converter run per usable processor
};

}  // namespace testsupport
