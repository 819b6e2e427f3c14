/*
 * Snapshots an export's destination as a map from each regular file's path, relative to root, to
 * its bytes, so that two exports compare as maps. In the report, every occurrence of root's path
 * becomes "<root>", so exports to different destinations still compare equal.
 */
#include "tests/mail/support/export_tree.h"

#include "tests/support/file_contents.h"

namespace fs = std::filesystem;

namespace testsupport {

std::map<std::string, std::string> ReadExportTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = ReadFileBytes(entry.path());
    if (entry.path().filename() == "attachments-report.csv") {
      for (size_t at = bytes.find(root.string()); at != std::string::npos; at = bytes.find(root.string(), at)) {
        bytes.replace(at, root.string().size(), "<root>");
      }
    }
    files[fs::relative(entry.path(), root).string()] = std::move(bytes);
  }
  return files;
}

}  // namespace testsupport
