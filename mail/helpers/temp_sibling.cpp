/*
 * Makes work files beside an output target, so that a finished file can be renamed over it. Names
 * come from platform::AsideName applied to a filtered ASCII stem. RemoveStaleSiblings clears such
 * names left by runs that were killed. NoteKeptTarget tells the user, after a failure, that an
 * older target is still in place.
 */
#include "mail/helpers/temp_sibling.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/aside_file.h"
#include "platform/unique_fd.h"

namespace {

// Keeps only ASCII letters, digits, '-' and '_' of the stem, at most 32 of them, so that the
// work name is plain ASCII and never too long.
std::string AsciiStem(const std::filesystem::path& target) {
  std::string stem;
  for (char c : target.stem().string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (plain) stem.push_back(c);
    if (stem.size() == 32) break;
  }
  // A stem with no kept bytes, as for "é.pdf", becomes "out".
  return stem.empty() ? std::string("out") : stem;
}

}  // namespace

std::filesystem::path MakeTempSibling(const std::filesystem::path& target, std::string_view suffix,
                                      std::error_code* error) {
  std::filesystem::path folder = target.parent_path();
  // A bare name such as "a.pdf" has an empty parent; "." keeps the work file in the current
  // folder.
  if (folder.empty()) folder = ".";
  const std::filesystem::path work = folder / platform::AsideName(AsciiStem(target), suffix);
  const platform::UniqueFd file(
      ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.IsOpen()) return work;
  if (error != nullptr) *error = std::error_code(errno, std::generic_category());
  return {};
}

std::filesystem::path FreeTempSibling(const std::filesystem::path& target, std::string_view suffix,
                                      std::error_code* error) {
  const std::filesystem::path work = MakeTempSibling(target, suffix, error);
  // Unlinking at once frees the name for the other program.
  if (!work.empty()) ::unlink(work.c_str());
  return work;
}

std::error_code RenameOverTarget(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(source, target, error);
  return error;
}

void NoteKeptTarget(const std::filesystem::path& target, std::string& error) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(target, ignored)) return;
  if (!error.empty()) error += ' ';
  error += "The existing file " + target.string() + " was not replaced.";
}

void RemoveStaleSiblings(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  platform::RemoveStaleAsideFiles(folder.empty() ? std::filesystem::path(".") : folder);
}
