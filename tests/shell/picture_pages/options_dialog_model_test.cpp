// The Options dialog's model: settings shown and stored back, the language list and the
// language switch, and the numbers typed into the resolution edits.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/text.h"
#include "shell/picture_pages/options_dialog_model.h"
#include "tests/support/scratch_folder.h"

namespace picture_pages {
namespace {

namespace fs = std::filesystem;

// Stored values become the shown options and go back into the settings. JPEG bit 16 shows as
// progressive and bit 8 as optimised, and a baseline choice stores bit 1, so 0 becomes 1 and 0x08
// becomes 0x09. An unknown GIF 7 or PNG 5 shows as 0 and is stored as 0. TIFF 99 has no entry,
// shows index -1 and is stored back unchanged.
TEST(OptionsDialogModel, SettingsAreShownAndStoredBack) {
  struct Case {
    const char* name;
    std::uint16_t tiff, gif, png, jpeg;
    int tiffIndex, gifChoice, pngChoice;
    bool progressive, optimize;
    std::uint16_t tiffAfter, gifAfter, pngAfter, jpegAfter;
  };
  const Case cases[] = {
      {"defaults: baseline stored as 1", 1, 0, 0, 0, 1, 0, 0, false, false, 1, 0, 0, 1},
      {"TIFF outside the table: no selection, unchanged", 99, 1, 1, 1, -1, 1, 1, false, false, 99, 1, 1, 1},
      {"unknown GIF and PNG values show the defaults", 32946, 7, 5, 16, 5, 0, 0, true, false, 32946, 0, 0, 16},
      {"progressive and optimised", 8, 2, 0, 0x18, 6, 2, 0, true, true, 8, 2, 0, 0x18},
      {"optimised baseline", 32773, 0, 1, 0x08, 3, 0, 1, false, true, 32773, 0, 1, 0x09},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchSettings settings;
    settings.tiffCompression = c.tiff;
    settings.gifCompression = c.gif;
    settings.pngOptions = c.png;
    settings.jpegOptions = c.jpeg;
    settings.jpegQuality = 77;
    settings.xDpi = 300;
    settings.yDpi = 72;
    settings.interpolation = 18;
    const OptionsValues shown = OptionsFromSettings(settings);
    EXPECT_EQ(shown.tiffIndex, c.tiffIndex);
    EXPECT_EQ(shown.gifChoice, c.gifChoice);
    EXPECT_EQ(shown.pngChoice, c.pngChoice);
    EXPECT_EQ(shown.progressive, c.progressive);
    EXPECT_EQ(shown.optimize, c.optimize);
    EXPECT_EQ(shown.quality, 77u);
    // The interpolation index is the stored value minus one (18 shows as 17), and storing adds the
    // one back.
    EXPECT_EQ(shown.interpolationIndex, 17);

    StoreOptions(shown, settings);
    EXPECT_EQ(settings.tiffCompression, c.tiffAfter);
    EXPECT_EQ(settings.gifCompression, c.gifAfter);
    EXPECT_EQ(settings.pngOptions, c.pngAfter);
    EXPECT_EQ(settings.jpegOptions, c.jpegAfter);
    EXPECT_EQ(settings.jpegQuality, 77);
    EXPECT_EQ(settings.xDpi, 300);
    EXPECT_EQ(settings.yDpi, 72);
    EXPECT_EQ(settings.interpolation, 18);
  }
}

// TIFF entry 2 stores 5 and interpolation index 0 stores 1. Progressive without optimise stores
// only 16, with no baseline bit. Both ends of the resolution range, 5000 and 1, are kept.
TEST(OptionsDialogModel, ChangedValuesReachTheSettings) {
  BatchSettings settings;
  OptionsValues values = OptionsFromSettings(settings);
  values.tiffIndex = 2;
  values.gifChoice = 2;
  values.pngChoice = 1;
  values.progressive = true;
  values.quality = 42;
  values.xDpi = 5000;
  values.yDpi = 1;
  values.interpolationIndex = 0;
  StoreOptions(values, settings);
  EXPECT_EQ(settings.tiffCompression, 5);
  EXPECT_EQ(settings.gifCompression, 2);
  EXPECT_EQ(settings.pngOptions, 1);
  EXPECT_EQ(settings.jpegOptions, 16);
  EXPECT_EQ(settings.jpegQuality, 42);
  EXPECT_EQ(settings.xDpi, 5000);
  EXPECT_EQ(settings.yDpi, 1);
  EXPECT_EQ(settings.interpolation, 1);
}

class LanguageChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four language files are written and then rescanned: de, en, fr, and xx, whose name is longer
    // than twenty-four characters.
    Write("de.lan", L"APP_LANGUAGE=Deutsch\nIDC_OPTIONS=Optionen\n");
    Write("en.lan", L"APP_LANGUAGE=English\n");
    Write("fr.lan", L"APP_LANGUAGE=Fran\u00E7ais\nIDC_OPTIONS=Options FR\n");
    Write("xx.lan", L"APP_LANGUAGE=A name much longer than twenty-four\n");
    manager_.RescanLanguages();
  }
  void Write(const char* name, std::wstring_view lines) {
    // Each file starts with the UTF-8 byte-order mark and continues with the UTF-8 text. Binary
    // mode keeps the newlines as written.
    std::ofstream(folder_.path() / name, std::ios::binary) << "\xEF\xBB\xBF" << platform::WideToUtf8(lines);
  }
  testsupport::ScratchFolder folder_;
  // Members start in declaration order, so folder_ exists before manager_ is built on its path.
  LocaleManagerBase manager_{folder_.path()};
};

TEST_F(LanguageChoiceTest, TheStoredLocaleIsPreselectedAndItsLanguageMadeCurrent) {
  const LanguageChoices french = ListLanguages(manager_, L"Fran\u00E7ais");
  // The list keeps the files' order (de, en, fr, xx) rather than sorting by shown name, which
  // would put the long name first. The long name is also listed whole.
  EXPECT_EQ(french.names, (std::vector<std::wstring>{L"Deutsch", L"English", L"Fran\u00E7ais",
                                                     L"A name much longer than twenty-four"}));
  EXPECT_EQ(french.indexAtOpen, 2);
  EXPECT_EQ(manager_.CurrentLanguageCode(), L"fr");
  // Matching is exact; without a match the first entry and English.
  for (const wchar_t* locale : {L"Klingon", L"fran\u00E7ais"}) {
    const LanguageChoices none = ListLanguages(manager_, locale);
    EXPECT_EQ(none.indexAtOpen, 0);
    EXPECT_EQ(manager_.CurrentLanguageCode(), L"en");
  }
}

TEST_F(LanguageChoiceTest, AFileAddedOrRemovedSinceTheStartIsListedAsItIsNow) {
  // The file is added and another removed after SetUp's rescan, so ListLanguages has to read the
  // folder again itself.
  Write("it.lan", L"APP_LANGUAGE=Italiano\n");
  std::filesystem::remove(folder_.path() / "xx.lan");
  const LanguageChoices choices = ListLanguages(manager_, L"Italiano");
  EXPECT_EQ(choices.names, (std::vector<std::wstring>{L"Deutsch", L"English", L"Fran\u00E7ais",
                                                      L"Italiano"}));
  EXPECT_EQ(choices.indexAtOpen, 3);
  EXPECT_EQ(manager_.CurrentLanguageCode(), L"it");
}

TEST_F(LanguageChoiceTest, OnlyAnotherLanguageIsSelectedAndReappliesTheTexts) {
  const LanguageChoices choices = ListLanguages(manager_, L"English");
  int reapplied = 0;
  const auto reapply = [&] {
    ++reapplied;
    EXPECT_EQ(manager_.GetText(L"IDC_OPTIONS"), L"Optionen");  // texts of the new language
  };
  // Choosing the entry that was selected at opening returns nothing and skips the reapply
  // callback. Another entry switches the language before the callback runs and returns the name to
  // store.
  EXPECT_EQ(ApplyLanguageChoice(manager_, choices, choices.indexAtOpen, reapply), std::nullopt);
  EXPECT_EQ(reapplied, 0);
  EXPECT_EQ(ApplyLanguageChoice(manager_, choices, 0, reapply), std::optional<std::wstring>(L"Deutsch"));
  EXPECT_EQ(reapplied, 1);
  EXPECT_EQ(manager_.CurrentLanguageCode(), L"de");

}

TEST_F(LanguageChoiceTest, ALongNameIsChosenAndStoredWhole) {
  const LanguageChoices choices = ListLanguages(manager_, L"English");
  // Entry 3 is stored under its full long name, and its language code comes from the file name xx.
  const auto stored = ApplyLanguageChoice(manager_, choices, 3, [] {});
  EXPECT_EQ(stored, std::optional<std::wstring>(L"A name much longer than twenty-four"));
  EXPECT_EQ(manager_.CurrentLanguageCode(), L"xx");
  // The next opening finds the stored name and keeps its language.
  const LanguageChoices next = ListLanguages(manager_, *stored);
  EXPECT_EQ(next.indexAtOpen, 3);
  EXPECT_EQ(manager_.CurrentLanguageCode(), L"xx");
}

TEST(OptionsDialogModel, NumbersOutsideTheirRangeAreRefused) {
  struct Case {
    const wchar_t* text;
    std::optional<unsigned> value;
  };
  // Surrounding spaces are accepted. Refused: 0 and 5001, which fall just outside the 1 to 5000
  // range, an empty string, a trailing letter, a minus sign, a number too large to fit, and a
  // single character other than 0 to 9.
  const Case cases[] = {
      {L"1", 1u},          {L"5000", 5000u},   {L" 300 ", 300u},         {L"0", std::nullopt},
      {L"5001", std::nullopt}, {L"", std::nullopt}, {L"12a", std::nullopt}, {L"-5", std::nullopt},
      {L"99999999999", std::nullopt}, {L"\u0661", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumberInRange(c.text, kMinDpi, kMaxDpi), c.value) << c.text;
  EXPECT_EQ(NumberRangeMessage(1, 5000), L"Please enter an integer between 1 and 5000.");
}

}  // namespace
}  // namespace picture_pages
