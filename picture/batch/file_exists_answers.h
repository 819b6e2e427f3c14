// What the picture batch does with an output that exists: the user's answer, asked once at a
// time, and an answer "for all" that holds for the rest of the batch.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

namespace picture {

// The file-exists dialog's answers, in its numbering.
enum class FileExistsAnswer : int {
  kOverwrite = 0,
  kOverwriteAll = 1,
  kRename = 2,
  kRenameAll = 3,
  kSkip = 4,
  kSkipAll = 5,
};

// Asks the user about the existing output; may block until the answer comes.
using FileExistsAsker = std::function<FileExistsAnswer(const std::filesystem::path& existing)>;

// One batch's answers: the first existing output asks; an answer for all is remembered and
// asks no more. Safe to call from several jobs at once: one question at a time.
class FileExistsAnswers {
 public:
  explicit FileExistsAnswers(FileExistsAsker asker) : asker_(std::move(asker)) {}

  // The path to write for an output that exists (itself or a free name), or nothing to skip.
  std::optional<std::filesystem::path> Resolve(const std::filesystem::path& existing);

 private:
  FileExistsAnswer Answer(const std::filesystem::path& existing);

  FileExistsAsker asker_;
  std::mutex lock_;
  std::optional<FileExistsAnswer> forAll_;
};

}  // namespace picture
