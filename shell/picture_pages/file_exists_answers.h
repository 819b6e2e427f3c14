// The file-exists question's answers and the buttons that give them.
#pragma once

#include <span>

namespace picture_pages {

enum class FileExistAnswer { kOverwrite = 0, kOverwriteAll = 1, kRename = 2, kRenameAll = 3, kSkip = 4, kSkipAll = 5 };

struct FileExistButton {
  int id;
  const wchar_t* key;
  FileExistAnswer answer;
};
// In the dialog's order: Overwrite (the default), Overwrite All, Rename, Rename All, Skip
// (which Escape and the close box mean too), Skip All.
std::span<const FileExistButton> FileExistButtons();

inline constexpr int kSkipButtonId = 2;

}  // namespace picture_pages
