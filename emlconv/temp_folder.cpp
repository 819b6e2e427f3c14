/*
 * Rules out a null or empty path, converts the wide path to UTF-8 and leaves the deletion to
 * DeleteDirectoryTree.
 */
#include "emlconv/temp_folder.h"

#include <filesystem>

#include "mail/helpers/folder_helpers.h"
#include "platform/text.h"

namespace quillfen {

void DeleteTempFolder(const wchar_t* folder) {
  if (folder == nullptr || *folder == L'\0') return;
  DeleteDirectoryTree(std::filesystem::path(platform::WideToUtf8(folder)));
}

}  // namespace quillfen
