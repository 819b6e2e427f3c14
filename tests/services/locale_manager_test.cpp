/*
 * Exercises LocaleManager over scratch folders of .lan files. The constructor scans the folder
 * into a list of codes and display names and loads a starting language. SetLanguage,
 * SelectLanguage and SelectLanguageByIndex switch the loaded file, and GetText and GetCountText
 * look keys up first in that file and then in the built-in tables. Some checks depend on call
 * order: a file written after construction appears only after RescanLanguages, and a text returned
 * by reference stays valid only until two more lookups.
 */
#include "services/locale_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/text.h"
#include "platform/user_folders.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

// Writes a language file in UTF-8 with its byte-order mark.
void WriteLanguageFile(const fs::path& path, std::wstring_view lines) {
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" << platform::WideToUtf8(lines);
}

using Languages = std::vector<std::pair<std::wstring, std::wstring>>;

// Copies the list in its own iteration order, so a test can compare order and contents at once;
// the expectations put "EN" before "de" and "de" before "en".
Languages ListOf(const LocaleManagerBase& manager) {
  return Languages(manager.languageList().begin(), manager.languageList().end());
}

TEST(LocaleManager, ScanListsLanguageFilesByCodeAndFindsNamesInAnyCase) {
  testsupport::ScratchFolder folder;
  const fs::path& dir = folder.path();
  WriteLanguageFile(dir / "de.lan", L"APP_LANGUAGE=Deutsch\nIDC_START=Los\n");
  WriteLanguageFile(dir / "EN.LAN", L"APP_LANGUAGE=English\nIDC_START=Go\n");
  WriteLanguageFile(dir / "fr.Lan", L"IDC_START=D\u00E9marrer\n");  // no display name
  // Only names ending in .lan, in any letter case, are listed. x.lanx, the nameless .lan, the name
  // with a backslash and the folder dir.lan are all expected to stay out.
  WriteLanguageFile(dir / "x.lanx", L"APP_LANGUAGE=X\n");
  WriteLanguageFile(dir / ".lan", L"APP_LANGUAGE=Nameless\n");
  WriteLanguageFile(dir / "a\\b.lan", L"APP_LANGUAGE=Backslash\n");
  fs::create_directory(dir / "dir.lan");
  // Saved so the test can show that scanning the folder leaves the working folder of the process
  // unchanged.
  const fs::path workingFolder = fs::current_path();

  LocaleManager manager(dir);

  // While the base is built only the generic table answers: fr is "DEFAULT_LOCALE".
  EXPECT_EQ(ListOf(manager), (Languages{{L"EN", L"English"}, {L"de", L"Deutsch"}, {L"fr", L"DEFAULT_LOCALE"}}));
  EXPECT_EQ(manager.CurrentLanguageCode(), L"en");
  EXPECT_EQ(manager.GetText(L"IDC_START"), L"Go");  // "en" found as EN.LAN
  // The path keeps the spelling of the file on disk, EN.LAN, not the requested "en".
  EXPECT_EQ(manager.LanguageFilePath(), dir / "EN.LAN");
  EXPECT_EQ(fs::current_path(), workingFolder);

  // it.lan is created after the scan, so it is listed only after RescanLanguages. The rescan is
  // also expected to leave the current code at "en", even though "de" was set just before it.
  WriteLanguageFile(dir / "it.lan", L"APP_LANGUAGE=Italiano\n");
  manager.SetLanguage(L"de");
  manager.RescanLanguages();
  EXPECT_EQ(manager.languageList().at(L"it"), L"Italiano");
  EXPECT_EQ(manager.languageList().at(L"fr"), L"English");  // the program table answers now
  EXPECT_EQ(manager.CurrentLanguageCode(), L"en");
}

// With a single file present, "en" is still added under its built-in name. Index 1 in the list
// order (de, en) selects it, and its text then comes from the built-in English table.
TEST(LocaleManager, EnglishStaysBesideASingleLanguageFile) {
  testsupport::ScratchFolder folder;
  WriteLanguageFile(folder.path() / "de.lan", L"APP_LANGUAGE=Deutsch\nIDC_START=Los\n");
  LocaleManager manager(folder.path());
  EXPECT_EQ(ListOf(manager), (Languages{{L"de", L"Deutsch"}, {L"en", L"English"}}));
  manager.SetLanguage(L"de");
  EXPECT_EQ(manager.GetText(L"IDC_START"), L"Los");
  manager.SelectLanguageByIndex(1);
  EXPECT_EQ(manager.CurrentLanguageCode(), L"en");
  EXPECT_EQ(manager.GetText(L"IDC_START"), L"Start");
}

TEST(LocaleManager, WithoutLanguageFilesEnglishIsBuiltIn) {
  testsupport::ScratchFolder folder;
  for (const fs::path& dir : {folder.path(), folder.path() / "missing"}) {
    LocaleManager manager(dir);
    EXPECT_EQ(ListOf(manager), (Languages{{L"en", L"English"}})) << dir;
    EXPECT_EQ(manager.CurrentLanguageCode(), L"en");
    EXPECT_EQ(manager.GetText(L"IDC_START"), L"Start");
    // The expected path joins the folder and "en.lan" even though no such file exists.
    EXPECT_EQ(manager.LanguageFilePath(), dir / "en.lan");
  }
}

TEST(LocaleManager, LanguageWhoseFileCannotBeOpenedShowsEnglish) {
  testsupport::ScratchFolder folder;
  const fs::path& dir = folder.path();
  WriteLanguageFile(dir / "de.lan", L"APP_LANGUAGE=Deutsch\nIDC_START=Los\n");
  WriteLanguageFile(dir / "fr.lan", L"APP_LANGUAGE=Fran\u00E7ais\nIDC_START=D\u00E9marrer\n");

  LocaleManager manager(dir);  // fr is read last, then "en" has no file
  EXPECT_EQ(manager.CurrentLanguageCode(), L"en");
  EXPECT_EQ(manager.GetText(L"IDC_START"), L"Start");

  manager.SetLanguage(L"fr");
  EXPECT_EQ(manager.GetText(L"IDC_START"), L"D\u00E9marrer");
  // An unknown code is kept as the current code even with no file behind it, and lookups then fall
  // back to the built-in English text.
  manager.SetLanguage(L"xx");
  EXPECT_EQ(manager.CurrentLanguageCode(), L"xx");
  EXPECT_EQ(manager.GetText(L"IDC_START"), L"Start");

  manager.SetLanguage(L"de");
  // Setting "de" again after its file is deleted loads the language afresh. Both its text and its
  // display name then fall back to English.
  fs::remove(dir / "de.lan");
  manager.SetLanguage(L"de");
  EXPECT_EQ(manager.GetText(L"IDC_START"), L"Start");
  EXPECT_EQ(manager.GetText(L"APP_LANGUAGE"), L"English");
}

TEST(LocaleManager, SelectLanguageTakesTheFirstMatchingNameElseKeepsTheCurrent) {
  testsupport::ScratchFolder folder;
  const fs::path& dir = folder.path();
  WriteLanguageFile(dir / "de.lan", L"IDC_START=Los\n");  // answers "English" from the program table
  WriteLanguageFile(dir / "en.lan", L"APP_LANGUAGE=English\nIDC_START=Go\n");
  WriteLanguageFile(dir / "fr.lan", L"APP_LANGUAGE=Fran\u00E7ais\nIDC_START=D\u00E9marrer\n");
  struct Case {
    std::wstring_view startCode;
    std::wstring_view name;
    std::wstring_view code;
    std::wstring_view startText;
  };
  // Each case first sets startCode and then selects by display name. Names must match exactly, and
  // a name that matches nothing keeps the current language. Because de.lan has no APP_LANGUAGE,
  // its listed name is "English", the same name that en.lan gives.
  const Case cases[] = {
      {L"en", L"Fran\u00E7ais", L"fr", L"D\u00E9marrer"},
      {L"en", L"English", L"de", L"Los"},  // de comes first in list order
      {L"en", L"Klingon", L"en", L"Go"},
      {L"en", L"fran\u00E7ais", L"en", L"Go"},  // letter case counts
      {L"en", L"", L"en", L"Go"},
      {L"fr", L"Klingon", L"fr", L"D\u00E9marrer"},  // the current language is loaded again
      {L"xx", L"Klingon", L"xx", L"Start"},
  };
  LocaleManager manager(dir);
  for (const Case& c : cases) {
    const std::string what = platform::WideToUtf8(c.startCode) + " -> " + platform::WideToUtf8(c.name);
    manager.SetLanguage(c.startCode);
    manager.SelectLanguage(c.name);
    EXPECT_EQ(manager.CurrentLanguageCode(), c.code) << what;
    EXPECT_EQ(manager.GetText(L"IDC_START"), c.startText) << what;
  }

  // The list is de, en, fr, so index 2 is fr. Index 3 is past the end and leaves fr selected.
  manager.SelectLanguageByIndex(2);
  EXPECT_EQ(manager.CurrentLanguageCode(), L"fr");
  manager.SelectLanguageByIndex(3);
  EXPECT_EQ(manager.CurrentLanguageCode(), L"fr");
}

TEST(LocaleManager, RefusesCodesThatReachOutsideTheFolder) {
  testsupport::ScratchFolder folder;
  const fs::path dir = folder.path() / "program";
  fs::create_directories(dir / "sub");
  WriteLanguageFile(dir / "de.lan", L"IDC_START=Los\n");
  WriteLanguageFile(dir / "sub" / "fr.lan", L"IDC_START=Sub\n");
  WriteLanguageFile(folder.path() / "it.lan", L"IDC_START=Outside\n");
  LocaleManager manager(dir);
  manager.SetLanguage(L"de");
  // The codes step out of the folder, point into sub with either kind of slash, are empty, or hold
  // an embedded NUL. The NUL code is built with an explicit length of 4 because the literal alone
  // would stop at the NUL. Each one is expected to leave de current and loaded.
  const std::wstring codes[] = {L"../it", L"sub/fr", L"sub\\fr", L"", std::wstring(L"de\0x", 4)};
  for (const std::wstring& code : codes) {
    manager.SetLanguage(code);
    EXPECT_EQ(manager.CurrentLanguageCode(), L"de") << platform::WideToUtf8(code);
    EXPECT_EQ(manager.GetText(L"IDC_START"), L"Los") << platform::WideToUtf8(code);
  }
}

TEST(LocaleManager, ProgramFolderIsFixedAtConstruction) {
  testsupport::ScratchFolder folder;
  fs::create_directory(folder.path() / "program");
  WriteLanguageFile(folder.path() / "program" / "de.lan", L"IDC_START=Los\n");
  const fs::path workingFolder = fs::current_path();
  // The manager gets the relative path "program" while the working folder is the scratch folder.
  // Restoring the working folder before SetLanguage shows that the path was resolved at
  // construction.
  fs::current_path(folder.path());
  LocaleManager manager("program");
  fs::current_path(workingFolder);
  manager.SetLanguage(L"de");
  EXPECT_EQ(manager.GetText(L"IDC_START"), L"Los");
}

TEST(LocaleManager, TextComesFromTheFileThenTheBuiltInTablesThenTheKey) {
  testsupport::ScratchFolder folder;
  // The lookup order under test is the file's text, then the program table when that text is
  // empty, then the generic table, and finally the key itself. Keys match case-sensitively. LONG
  // has 5000 units and must be cut to kMaxTextUnits. PAIR is expected to lose the whole two-unit
  // character and the b after it, not half of the pair.
  WriteLanguageFile(folder.path() / "de.lan",
                    L"IDC_START=Los\nIDC_STOP=\nMY_KEY=mine\nLONG=" + std::wstring(5000, L'x') +
                        L"\nPAIR=" + std::wstring(4094, L'a') + L"\U0001F600b\n");
  LocaleManager manager(folder.path());
  manager.SetLanguage(L"de");
  struct Case {
    std::wstring_view key;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"IDC_START", L"Los"},
      {L"MY_KEY", L"mine"},
      {L"IDC_STOP", L"Stop"},          // empty in the file: the program table
      {L"APP_NAME", L"Parcelwick"},    // the generic table
      {L"NO_SUCH_KEY", L"NO_SUCH_KEY"},
      {L"idc_start", L"idc_start"},
      {L"LONG", std::wstring(LocaleManagerBase::kMaxTextUnits, L'x')},
      {L"PAIR", std::wstring(4094, L'a')},  // the cut does not split the surrogate pair
  };
  for (const Case& c : cases) EXPECT_EQ(manager.GetText(c.key), c.expected) << platform::WideToUtf8(c.key);
}

// A count of one takes the singular text, unless a language gives only the plural one.
TEST(LocaleManager, ACountOfOneTakesTheSingularTextWhereTheLanguageHasOne) {
  testsupport::ScratchFolder folder;
  WriteLanguageFile(folder.path() / "de.lan",
                    L"PST_UNREADABLE_MESSAGES=%d Nachrichten\nPST_UNREADABLE_MESSAGE=%d Nachricht\n");
  WriteLanguageFile(folder.path() / "fr.lan", L"PST_UNREADABLE_MESSAGES=%d messages illisibles\n");
  WriteLanguageFile(folder.path() / "it.lan", L"IDC_START=Avvia\n");
  LocaleManager manager(folder.path());
  struct Case {
    std::wstring_view code;
    std::int64_t count;
    std::wstring_view expected;
  };
  // A count of exactly 1 takes the singular key, while 0, 2 and 21 take the plural. fr's file
  // holds only the plural, and it gets that plural even for 1. it holds neither key, so both texts
  // come from the built-in table.
  const Case cases[] = {
      {L"en", 1, L"%d message could not be read."},
      {L"en", 0, L"%d messages could not be read."},
      {L"en", 2, L"%d messages could not be read."},
      {L"de", 1, L"%d Nachricht"},
      {L"de", 21, L"%d Nachrichten"},
      {L"fr", 1, L"%d messages illisibles"},        // no singular of its own: not English
      {L"it", 1, L"%d message could not be read."},  // neither: both built in
  };
  for (const Case& c : cases) {
    manager.SetLanguage(c.code);
    EXPECT_EQ(manager.GetCountText(c.count, L"PST_UNREADABLE_MESSAGE", L"PST_UNREADABLE_MESSAGES"), c.expected)
        << platform::WideToUtf8(c.code) << " " << c.count;
  }
}

TEST(LocaleManager, ResultsAlternateBetweenTwoBuffers) {
  testsupport::ScratchFolder folder;
  LocaleManager manager(folder.path());
  // GetText returns a reference into one of two buffers and alternates between them. A caller can
  // therefore hold at most the last two results, and the third call here overwrites the buffer
  // behind first.
  const std::wstring& first = manager.GetText(L"IDC_START");
  const std::wstring& second = manager.GetText(L"IDC_STOP");
  EXPECT_EQ(first, L"Start");  // two results are held at once
  EXPECT_EQ(second, L"Stop");
  const std::wstring& third = manager.GetText(L"CENTER");
  EXPECT_EQ(&third, &first);
  EXPECT_EQ(first, L"Center");
  EXPECT_EQ(second, L"Stop");
}

TEST(LocaleManager, InstanceIsOneManagerOfTheExecutablesFolder) {
  // Instance is expected to return the same object on every call, set up on the folder of the
  // running executable.
  LocaleManager& manager = LocaleManager::Instance();
  EXPECT_EQ(&manager, &LocaleManager::Instance());
  EXPECT_EQ(manager.LanguageFilePath().parent_path(), platform::ExecutableFolder());
  EXPECT_EQ(manager.GetText(L"APP_LANGUAGE"), L"English");
}

}  // namespace
