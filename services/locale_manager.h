// The UI language manager: texts by key from the current language file "<code>.lan" of the
// program folder, else the built-in English texts, else the key itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "services/language_file.h"
#include "services/utf16_order.h"

class LocaleManagerBase {
 public:
  // Language code to display name (the file's "APP_LANGUAGE" text), in UTF-16 code order.
  using LanguageList = std::map<std::wstring, std::wstring, services::Utf16CodeUnitLess>;

  // Longest text that GetText returns, in UTF-16 units.
  static constexpr std::size_t kMaxTextUnits = 4095;

  // Scans the executable's folder.
  LocaleManagerBase();
  // Scans programFolder (made absolute now) for language files and selects "en".
  explicit LocaleManagerBase(const std::filesystem::path& programFolder);
  virtual ~LocaleManagerBase();
  LocaleManagerBase(const LocaleManagerBase&) = delete;
  LocaleManagerBase& operator=(const LocaleManagerBase&) = delete;

  // The loaded text of key when not empty, else DefaultText(key), cut to kMaxTextUnits.
  // Results alternate between two buffers: a result holds until the second next call.
  // A text used as a format goes through services::SafeFormat, never printf.
  const std::wstring& GetText(std::wstring_view key);
  // The text that says a count: oneKey's for a count of one, else manyKey's. A language file
  // that gives manyKey's text and not oneKey's says every count with manyKey's, so that its
  // language is kept. Same lifetime as GetText's.
  const std::wstring& GetCountText(std::int64_t count, std::wstring_view oneKey, std::wstring_view manyKey);
  // The generic built-in text of key, or key itself (the same characters).
  virtual std::wstring_view DefaultText(std::wstring_view key) const;

  // Makes code current and loads its file; a file that cannot be opened leaves the table
  // empty (built-in English). A code that could name something outside the folder is refused
  // and nothing changes.
  void SetLanguage(std::wstring_view code);
  // Selects the first listed language whose "APP_LANGUAGE" text equals displayName; when
  // none does, the language that was current is loaded again.
  void SelectLanguage(std::wstring_view displayName);
  // SetLanguage with the code at a position of the list; outside the list nothing happens.
  void SelectLanguageByIndex(std::size_t index);
  // Builds the language list again from the folder and selects "en".
  void RescanLanguages();
  // Reads the current language's file into the text table; without a readable file the table
  // is empty.
  void LoadLanguageFile();

  // The current language's file: the one found for its code, else "<folder>/<code>.lan".
  std::filesystem::path LanguageFilePath() const;
  const std::wstring& CurrentLanguageCode() const { return currentCode_; }
  const LanguageList& languageList() const { return languages_; }

 private:
  void ScanLanguages();
  // Whether the current language's file gives key a text.
  bool LoadedTextOf(std::wstring_view key) const;

  LanguageList languages_;
  std::filesystem::path programFolder_;
  services::LanguageTexts texts_;
  std::wstring currentCode_;
  std::array<std::wstring, 2> results_;
  std::size_t nextResult_ = 0;
};

class LocaleManager : public LocaleManagerBase {
 public:
  using LocaleManagerBase::LocaleManagerBase;

  // The process-wide manager of the executable's folder, made on the first call and never
  // destroyed. Window thread only.
  static LocaleManager& Instance();

  // The program's built-in text of key, else LocaleManagerBase::DefaultText.
  std::wstring_view DefaultText(std::wstring_view key) const override;
};
