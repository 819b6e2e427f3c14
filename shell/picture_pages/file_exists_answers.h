// The file-exists question's answers and the buttons that give them.
#pragma once

#include <span>

#include "picture/batch/file_exists_answers.h"

namespace picture_pages {

// The picture batch's answers, in the dialog's numbering.
using FileExistAnswer = picture::FileExistsAnswer;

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
