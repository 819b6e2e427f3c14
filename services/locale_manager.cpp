/*
 * Keeps the UI texts of one language. The constructor lists the program folder's language files,
 * and SetLanguage loads one file's pairs into texts_, which GetText checks before falling back to
 * the virtual DefaultText. Building the list loads each file in turn to read its display name, so
 * every scan ends by making English current again. SelectLanguage and SelectLanguageByIndex only
 * choose a code and then go through SetLanguage.
 */
#include "services/locale_manager.h"

#include <algorithm>
#include <iterator>

#include "platform/never_destroyed.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "services/builtin_text_table.h"
#include "services/language_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view kLanguageNameKey = L"APP_LANGUAGE";
constexpr std::wstring_view kEnglishCode = L"en";
constexpr std::wstring_view kEnglishName = L"English";

fs::path AbsoluteFolder(const fs::path& folder) {
  std::error_code error;
  // An empty folder stays empty instead of becoming the working directory. A failed conversion
  // also gives the empty path, and an empty folder lists no files.
  fs::path absolute = folder.empty() ? fs::path() : fs::absolute(folder, error);
  return error ? fs::path() : absolute;
}

}  // namespace

LocaleManagerBase::LocaleManagerBase() : LocaleManagerBase(platform::ExecutableFolder()) {}

LocaleManagerBase::LocaleManagerBase(const fs::path& programFolder)
    : programFolder_(AbsoluteFolder(programFolder)) {
  // While the base is being built, DefaultText is the generic one: a file without
  // "APP_LANGUAGE" is listed under the generic name.
  ScanLanguages();
}

LocaleManagerBase::~LocaleManagerBase() = default;

const std::wstring& LocaleManagerBase::GetText(std::wstring_view key) {
  // The buffer is chosen and the index flipped before the lookup, so two calls in a row return
  // different strings. For example, calls return A and then B, and a third call overwrites A.
  std::wstring& result = results_[nextResult_];
  nextResult_ = 1 - nextResult_;
  const auto loaded = texts_.find(std::wstring(key));
  const bool hasText = loaded != texts_.end() && !loaded->second.empty();
  result = platform::CutToUtf16Units(hasText ? std::wstring_view(loaded->second) : DefaultText(key),
                                     kMaxTextUnits);
  return result;
}

bool LocaleManagerBase::LoadedTextOf(std::wstring_view key) const {
  const auto loaded = texts_.find(std::wstring(key));
  return loaded != texts_.end() && !loaded->second.empty();
}

const std::wstring& LocaleManagerBase::GetCountText(std::int64_t count, std::wstring_view oneKey,
                                                    std::wstring_view manyKey) {
  // If a file gives only manyKey's text, a count of 1 also uses manyKey. If the file gives neither
  // key, oneKey's built-in text is used.
  const bool one = count == 1 && (LoadedTextOf(oneKey) || !LoadedTextOf(manyKey));
  return GetText(one ? oneKey : manyKey);
}

std::wstring_view LocaleManagerBase::DefaultText(std::wstring_view key) const {
  return services::GenericTexts().Find(key).value_or(key);
}

void LocaleManagerBase::SetLanguage(std::wstring_view code) {
  if (!services::IsAcceptableLanguageCode(code)) return;
  currentCode_ = code;
  LoadLanguageFile();
}

void LocaleManagerBase::SelectLanguage(std::wstring_view displayName) {
  const std::wstring previousCode = currentCode_;
  // Each candidate's file is loaded from disk to compare its name. A miss therefore reads every
  // listed file and then loads the previous language's file again.
  for (const auto& [code, name] : languages_) {
    SetLanguage(code);
    if (GetText(kLanguageNameKey) == displayName) return;
  }
  SetLanguage(previousCode);
}

void LocaleManagerBase::SelectLanguageByIndex(std::size_t index) {
  if (index >= languages_.size()) return;
  // The position counts in the map's UTF-16 code order, which is the order languageList exposes.
  SetLanguage(std::next(languages_.begin(), static_cast<std::ptrdiff_t>(index))->first);
}

void LocaleManagerBase::RescanLanguages() { ScanLanguages(); }

void LocaleManagerBase::LoadLanguageFile() {
  const fs::path file = services::FindLanguageFile(programFolder_, currentCode_);
  texts_ = file.empty() ? services::LanguageTexts() : services::ReadLanguageFile(file);
}

fs::path LocaleManagerBase::LanguageFilePath() const {
  fs::path file = services::FindLanguageFile(programFolder_, currentCode_);
  if (file.empty() && !programFolder_.empty() && !currentCode_.empty()) {
    file = programFolder_ / platform::WideToUtf8(currentCode_ + L".lan");
  }
  return file;
}

void LocaleManagerBase::ScanLanguages() {
  languages_.clear();
  for (const services::LanguageFileEntry& file : services::ListLanguageFiles(programFolder_)) {
    SetLanguage(file.code);
    languages_[file.code] = GetText(kLanguageNameKey);
  }
  SetLanguage(kEnglishCode);
  // English is built in: it stays a choice beside the files, unless a file of its own names it.
  const bool englishFile = std::any_of(languages_.begin(), languages_.end(), [](const auto& entry) {
    const std::wstring& code = entry.first;
    return code.size() == 2 && (code[0] == L'e' || code[0] == L'E') &&
           (code[1] == L'n' || code[1] == L'N');
  });
  if (!englishFile) languages_.emplace(kEnglishCode, kEnglishName);
}

LocaleManager& LocaleManager::Instance() {
  static platform::NeverDestroyed<LocaleManager> instance;
  return *instance;
}

std::wstring_view LocaleManager::DefaultText(std::wstring_view key) const {
  if (const auto text = services::ProgramTexts().Find(key)) return *text;
  return LocaleManagerBase::DefaultText(key);
}
