/*
 * Maps a backslash-separated mailbox folder path to a relative disk path by sanitising each
 * component and dropping the ones that come out empty.
 */
#include "mail/export/export_layout.h"

#include <string>

#include "mail/export/export_names.h"
#include "platform/text.h"

namespace fs = std::filesystem;

fs::path BuildFolderLayoutPath(std::wstring_view folderPath) {
  fs::path layout;
  // The `<=` gives a last round for the text after the final backslash. For "Inbox\a" this yields
  // Inbox/a; a doubled backslash gives an empty component, which is dropped.
  for (std::size_t start = 0; start <= folderPath.size();) {
    std::size_t end = folderPath.find(L'\\', start);
    if (end == std::wstring_view::npos) end = folderPath.size();
    const std::wstring component = SanitizeFileName(folderPath.substr(start, end - start));
    if (!component.empty()) layout /= platform::WideToUtf8(component);
    start = end + 1;
  }
  return layout;
}

