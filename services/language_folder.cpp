/*
 * Lists the language files of one folder and finds the file for a code. RegularFilesInNameOrder
 * reads the folder's entries once into a sorted vector, and CodeOfFileName keeps only the names
 * that yield an acceptable code. FindLanguageFile then searches that list rather than building a
 * path from the code. Every lookup lists the folder again, so files added in the meantime are
 * seen.
 */
#include "services/language_folder.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/text.h"

namespace services {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kExtension = ".lan";

struct NamedFile {
  std::string name;  // UTF-8 as stored
  std::string lowerName;
  fs::path path;
};

// The code of a language file name, or nothing when the name is no language file's.
std::optional<std::wstring> CodeOfFileName(std::string_view name) {
  // A name that is only the 4-byte extension has no code. The round trip through wide text drops
  // names that are not valid UTF-8, because the decoded code would not spell the same file name.
  if (name.size() <= kExtension.size()) return std::nullopt;
  const std::string_view stem = name.substr(0, name.size() - kExtension.size());
  if (!platform::EqualsIgnoreAsciiCase(name.substr(stem.size()), kExtension)) return std::nullopt;
  std::wstring code = platform::Utf8ToWide(stem);
  if (platform::WideToUtf8(code) != stem || !IsAcceptableLanguageCode(code)) return std::nullopt;
  return code;
}

std::vector<NamedFile> RegularFilesInNameOrder(const fs::path& folder) {
  std::vector<NamedFile> files;
  if (folder.empty()) return files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    std::string lowerName = platform::AsciiLower(name);
    files.push_back({std::move(name), std::move(lowerName), it->path()});
  }
  // Sorts by the lowered name first and then by the exact name. For example, B.lan sorts after
  // a.lan, and DE.lan sorts before de.lan.
  std::sort(files.begin(), files.end(), [](const NamedFile& a, const NamedFile& b) {
    return std::tie(a.lowerName, a.name) < std::tie(b.lowerName, b.name);
  });
  return files;
}

}  // namespace

bool IsAcceptableLanguageCode(std::wstring_view code) {
  // The view is given a length of 3 so that NUL is one of the searched characters; a bare literal
  // would end at that NUL.
  return !code.empty() && code.find_first_of(std::wstring_view(L"/\\\0", 3)) == std::wstring_view::npos;
}

std::vector<LanguageFileEntry> ListLanguageFiles(const fs::path& folder) {
  std::vector<LanguageFileEntry> entries;
  for (NamedFile& file : RegularFilesInNameOrder(folder)) {
    if (auto code = CodeOfFileName(file.name)) entries.push_back({std::move(*code), std::move(file.path)});
  }
  return entries;
}

fs::path FindLanguageFile(const fs::path& folder, std::wstring_view code) {
  if (!IsAcceptableLanguageCode(code)) return {};
  const std::vector<LanguageFileEntry> entries = ListLanguageFiles(folder);
  const auto exact = std::find_if(entries.begin(), entries.end(),
                                  [&](const LanguageFileEntry& entry) { return entry.code == code; });
  if (exact != entries.end()) return exact->path;
  const std::string wanted = platform::WideToUtf8(code);
  // This second pass runs only when there is no exact match. For example, DE finds de.lan here,
  // and when several case variants exist, the first in list order wins.
  const auto alike = std::find_if(entries.begin(), entries.end(), [&](const LanguageFileEntry& entry) {
    return platform::EqualsIgnoreAsciiCase(platform::WideToUtf8(entry.code), wanted);
  });
  return alike != entries.end() ? alike->path : fs::path();
}

}  // namespace services
