/*
 * Holds the file-exists dialog's button table: each button's id, text key and answer, in the order
 * the dialog lays them out.
 */
#include "shell/picture_pages/file_exists_answers.h"

namespace picture_pages {
namespace {

constexpr FileExistButton kButtons[] = {
    {1, L"OVER", FileExistAnswer::kOverwrite},
    {1072, L"IDC_OVERALL", FileExistAnswer::kOverwriteAll},
    {1074, L"IDC_REMAME", FileExistAnswer::kRename},
    {1075, L"IDC_REMAMEALL", FileExistAnswer::kRenameAll},
    {kSkipButtonId, L"SKIP", FileExistAnswer::kSkip},
    {1073, L"IDC_SKIPALL", FileExistAnswer::kSkipAll},
};

}  // namespace

std::span<const FileExistButton> FileExistButtons() { return kButtons; }

}  // namespace picture_pages
