/*
 * Turns the picker's outcome into a result, the start folder, a box key and a log text. Each
 * function depends only on its arguments and the file system.
 */
#include "shell/window/folder_pick.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/text.h"

namespace {

constexpr std::uint32_t kStepOk = 0;
constexpr std::uint32_t kStepFailed = 0x80004005;

bool IsExistingFolder(const std::wstring& path) {
  const std::filesystem::path folder(platform::WideToUtf8(path));
  std::error_code error;
  // Relative paths never count, and the error_code overload keeps is_directory from throwing: any
  // file-system error counts as not a folder.
  return !path.empty() && folder.is_absolute() && std::filesystem::is_directory(folder, error);
}

}  // namespace

FolderPickResult ClassifyFolderPick(bool shown, bool accepted, const std::wstring& path) {
  if (!shown) return FolderPickResult::kFailed;
  if (!accepted) return FolderPickResult::kCancelled;
  return IsExistingFolder(path) ? FolderPickResult::kChosen : FolderPickResult::kNoPath;
}

std::wstring ChooserStartFolder(const std::wstring& fieldText) {
  return IsExistingFolder(fieldText) ? fieldText : std::wstring();
}

// kFailed falls out of the switch to the last return, and so would any value outside the enum.
const wchar_t* FolderPickBoxKey(FolderPickResult result) {
  switch (result) {
    case FolderPickResult::kChosen:
    case FolderPickResult::kCancelled:
      return nullptr;
    case FolderPickResult::kNoPath:
      return L"FOLDER_NO_PATH";
    case FolderPickResult::kFailed:
      break;
  }
  return L"FOLDER_PICK_FAILED";
}

// With shown true the line reads "result=… init=0x00000000 create=0x00000000 show=0x00000000
// path=0x80004005"; with shown false, both create and show carry the failed status.
std::string FolderPickFailText(FolderPickResult result, bool shown) {
  const std::uint32_t show = shown ? kStepOk : kStepFailed;
  char text[96];
  std::snprintf(text, sizeof text, "result=%d init=0x%08X create=0x%08X show=0x%08X path=0x%08X",
                static_cast<int>(result), kStepOk, show, show, kStepFailed);
  return text;
}
