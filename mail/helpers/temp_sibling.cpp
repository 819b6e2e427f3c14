#include "mail/helpers/temp_sibling.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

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
  return stem.empty() ? std::string("out") : stem;
}

}  // namespace

std::filesystem::path MakeTempSibling(const std::filesystem::path& target, std::string_view suffix) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string pattern = (folder / ("." + AsciiStem(target) + ".XXXXXX")).string() + std::string(suffix);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  close(fd);
  return std::filesystem::path(name.data());
}

bool ReplaceWithFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(source, target, error);
  return !error;
}
