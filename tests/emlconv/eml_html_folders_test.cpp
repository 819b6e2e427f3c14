// EML to HTML with pictures when their folder cannot be made or filled: the failure names the
// folder or file and the cause, and leaves nothing of the run behind.
#include <gtest/gtest.h>

#include <string>

#include "emlconv/eml_convert.h"
#include "platform/text.h"
#include "tests/emlconv/golden_folder.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/small_tmpfs.h"

namespace fs = std::filesystem;

namespace eml_html_folders {
namespace {

using namespace quillfen;

// related.eml, whose page links two pictures, as HTML into `output`.
bool ConvertWithPictures(const fs::path& output, std::string& error) {
  EmlConvertOptions options;
  options.format = static_cast<std::uint32_t>(EmlOutputFormat::Html);
  const std::wstring input = platform::Utf8ToWide((emlconvtest::kGoldenFolder / "related.eml").string());
  const bool converted = ConvertEmlFile(input.c_str(), platform::Utf8ToWide(output.string()).c_str(), &options, nullptr);
  error = GetEmlLastError();
  return converted;
}

std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) entries.push_back(entry.path());
  return entries;
}

TEST(EmlHtmlFolders, APictureFolderOnAReadOnlyDiskIsNamedWithTheCause) {
  testsupport::ScratchRuntimeFolder runtime;
  testsupport::SmallTmpfs readOnly(runtime.path() / "read-only", 64 * 1024, true);
  if (!readOnly.mounted()) GTEST_SKIP() << "no read-only file system for the test: " << readOnly.reason();
  std::string error;
  EXPECT_FALSE(ConvertWithPictures(readOnly.path() / "related.html", error));
  EXPECT_EQ(error, "Cannot write HTML output. Cannot create folder " + (readOnly.path() / "related_files").string() +
                       ": Read-only file system.");
}

TEST(EmlHtmlFolders, AFullDiskLeavesNoPictureFolderBehind) {
  testsupport::ScratchRuntimeFolder runtime;
  // Room for one small file: the second picture or the page finds the disk full.
  testsupport::SmallTmpfs tmpfs(runtime.path() / "small", 4096);
  if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
  std::string error;
  EXPECT_FALSE(ConvertWithPictures(tmpfs.path() / "related.html", error));
  EXPECT_EQ(error.rfind("Cannot write HTML output. Cannot write " + tmpfs.path().string() + "/", 0), 0u) << error;
  EXPECT_NE(error.find(": No space left on device."), std::string::npos) << error;
  EXPECT_EQ(Entries(tmpfs.path()), std::vector<fs::path>{});
}

}  // namespace
}  // namespace eml_html_folders
