/*
 * Turns the user's answer about an existing output into a path to write or a skip, and remembers
 * an answer given for all.
 */
#include "picture/batch/file_exists_answers.h"

#include "picture/batch/output_names.h"

namespace picture {

FileExistsAnswer FileExistsAnswers::Answer(const std::filesystem::path& existing) {
  std::lock_guard guard(lock_);
  if (forAll_) return *forAll_;
  // The asker runs with the lock held, so other jobs wait here and then see the for-all answer
  // once it has been given.
  const FileExistsAnswer answer = asker_(existing);
  if (answer == FileExistsAnswer::kOverwriteAll || answer == FileExistsAnswer::kRenameAll ||
      answer == FileExistsAnswer::kSkipAll) {
    forAll_ = answer;
  }
  return answer;
}

std::optional<std::filesystem::path> FileExistsAnswers::Resolve(const std::filesystem::path& existing) {
  switch (Answer(existing)) {
    case FileExistsAnswer::kOverwrite:
    case FileExistsAnswer::kOverwriteAll:
      return existing;
    case FileExistsAnswer::kRename:
    case FileExistsAnswer::kRenameAll:
      return MakeUniqueOutputName(existing);
    default:
      return std::nullopt;
  }
}

}  // namespace picture
