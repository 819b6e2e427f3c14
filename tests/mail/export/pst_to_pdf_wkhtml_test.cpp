// PST to PDF of a fixture mailbox with the real converter: one PDF per message and one merged
// PDF, every message present.
#include <gtest/gtest.h>

#include "mail/archive/pst_archive.h"
#include "mail/export/pst_to_pdf.h"
#include "mail/helpers/wkhtmltopdf_lookup.h"
#include "mail/log/engine_error.h"
#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kMailbox = fs::path(TAMBLET_FIXTURE_DIR) / "pstextractortestpdf@outlook.com.ost";

std::string Run(const std::string& tool, std::vector<std::string> arguments) {
  platform::ProcessRequest run;
  run.program = platform::FindTool(tool);
  run.arguments = std::move(arguments);
  const platform::ProcessResult result = platform::RunProcess(run);
  EXPECT_TRUE(result.Succeeded()) << tool;
  return result.output.text;
}

int PageCount(const fs::path& pdf) {
  const std::string info = Run("pdfinfo", {pdf.string()});
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

std::string PdfText(const fs::path& pdf) { return Run("pdftotext", {pdf.string(), "-"}); }

std::vector<std::string> Subjects() {
  PstArchive archive;
  std::string error;
  EXPECT_TRUE(archive.Open(kMailbox, error, false)) << error;
  std::vector<std::string> subjects;
  for (const auto& message : archive.messages) subjects.push_back(message.subject);
  return subjects;
}

TEST(PstToPdfConverter, EveryMessagePerFileAndMerged) {
  testsupport::ScratchRuntimeFolder runtime;
  const std::vector<std::string> subjects = Subjects();
  ASSERT_EQ(subjects.size(), 2u);
  brantic::PdfExportOptions options;
  options.flatOutput = true;
  const fs::path each = runtime.path() / "each";
  ASSERT_TRUE(brantic::ExportPstToPdf(kMailbox, each, options)) << GetLastEngineError();
  EXPECT_EQ(brantic::GetLastConvertedCount(), 2);
  std::string allText;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(each)) {
    EXPECT_GE(PageCount(entry.path()), 1) << entry.path();
    allText += PdfText(entry.path());
    ++files;
  }
  EXPECT_EQ(files, 2);
  options.mergeIntoOne = true;
  const fs::path merged = runtime.path() / "merged";
  ASSERT_TRUE(brantic::ExportPstToPdf(kMailbox, merged, options)) << GetLastEngineError();
  const std::string mergedText = PdfText(merged / "combined.pdf");
  EXPECT_GE(PageCount(merged / "combined.pdf"), 2);
  for (const std::string& subject : subjects) {
    EXPECT_NE(allText.find(subject), std::string::npos) << subject;
    EXPECT_NE(mergedText.find(subject), std::string::npos) << subject;
  }
}

}  // namespace
