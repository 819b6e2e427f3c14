/*
 * Checks how BatchSettings keeps its record in the settings key of a scratch registry. Save writes
 * each field under a fixed name and type, and Load reads the bytes back only when they fit the
 * field's room. Installer values are read but never written. The constructor and Load pick the
 * locale from an exact installer code or else from the system's language signals. Two threads and
 * then two child processes save at once while loads run, and every load must see whole saves while
 * values added by others survive.
 */
#include <atomic>
#include <functional>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/locked_file_update.h"
#include "platform/registry_text.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "services/ui_languages.h"
#include "tests/services/settings_fixture.h"
#include "tests/support/child_process.h"

namespace {

using platform::BinaryValue;
using platform::DwordValue;
using platform::RegistryStatus;
using platform::RegistryType;
using platform::RegistryValue;
using platform::StringValue;

// Builds a value with any type and raw bytes, for stored forms the typed helpers don't make, such
// as a string-typed value that holds a 4-byte number.
RegistryValue Raw(RegistryType type, std::vector<std::uint8_t> data) { return RegistryValue{type, std::move(data)}; }

// What the constructor picks when the registry names no installer language.
std::wstring PickedBySystemOr(std::wstring_view otherwise) {
  // The system signals depend on the machine running the tests, so expectations are computed
  // through the same lookup instead of being fixed names.
  return std::wstring(LanguageOfSignals(CurrentLanguageSignals()).value_or(otherwise));
}

// The stored fields of a record, to compare two records.
auto StoredFields(const BatchSettings& s) {
  // Installer-read fields are left out, so two records compare equal whenever everything Save
  // writes from the record matches; the tuples compare member by member.
  return std::make_tuple(s.locale, s.disableUpdates, s.onceMajorUpdate, s.lastUpdate, s.colorTheme, s.darkTheme,
                         s.darkToobar, s.disableAI, s.themeName, s.pstFormat, s.pstExportMode, s.pstIncludeImages,
                         s.pstMergeSingle, s.mailPageBreak);
}

// A record whose every stored field differs from the defaults, told apart by seed.
BatchSettings ChangedRecord(platform::RegistryStore& store, int seed) {
  BatchSettings settings(store);
  // Seeds 1 and 2 differ in locale, lastUpdate, colorTheme, themeName and pstExportMode, so a
  // loaded record shows which save it came from.
  settings.locale = seed == 1 ? L"Русский" : L"Nederlands";
  settings.disableUpdates = 1;
  settings.onceMajorUpdate = 1;
  settings.lastUpdate = seed == 1 ? -2 : 0x0102030405060708;
  settings.colorTheme = static_cast<std::uint8_t>(seed);
  settings.darkTheme = 1;
  settings.darkToobar = 0;
  settings.disableAI = 1;
  // For seed 1 this is `Theme "1\`; the stored text must keep both the quote and the backslash.
  settings.themeName = L"Theme \"" + std::to_wstring(seed) + L"\\";
  settings.pstFormat = 2;
  settings.pstExportMode = seed;
  settings.pstIncludeImages = 0;
  settings.pstMergeSingle = 1;
  settings.mailPageBreak = 1;
  return settings;
}

TEST_F(SettingsTest, SaveStoresEveryValueWithItsTypeAndLoadGivesItBack) {
  const BatchSettings saved = ChangedRecord(store, 1);
  ASSERT_EQ(saved.Save(), RegistryStatus::Ok);

  // Names are checked by position below, so the key must enumerate exactly these values in exactly
  // this order.
  const std::pair<std::wstring, RegistryValue> expected[] = {
      {L"Locale", StringValue(L"Русский")},
      {L"disableUpdates", DwordValue(1)},
      {L"onceMajorUpdate", DwordValue(1)},
      {L"lastUpdate", BinaryValue(std::vector<std::uint8_t>{0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
      {L"colorTheme", Raw(RegistryType::String, {1, 0, 0, 0})},
      {L"darkTheme", Raw(RegistryType::String, {1, 0, 0, 0})},
      {L"darkToobar", Raw(RegistryType::String, {0, 0, 0, 0})},
      {L"disableAI", DwordValue(1)},
      {L"themeName", StringValue(L"Theme \"1\\")},
      {L"path", StringValue(platform::Utf8ToWide(platform::ExecutablePath().string()))},
      {L"pst_format", DwordValue(2)},
      {L"pst_export_mode", DwordValue(1)},
      {L"pst_include_images", DwordValue(0)},
      {L"pst_merge_single", DwordValue(1)},
      {L"mail_page_break", DwordValue(1)},
  };
  std::vector<std::wstring> names;
  ASSERT_EQ(SettingsKey().EnumValueNames(names), RegistryStatus::Ok);
  ASSERT_EQ(names.size(), std::size(expected));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], expected[i].first);
    EXPECT_EQ(Stored(expected[i].first), expected[i].second) << platform::WideToUtf8(names[i]);
  }

  BatchSettings loaded(store);
  loaded.Load();
  // A fresh record that loads the key matches every field the saved record wrote.
  EXPECT_EQ(StoredFields(loaded), StoredFields(saved));
}

// partnerCode, programShort, partnerCompaignInfo and innolan come into the record on Load; Save
// must not write any of them.
TEST_F(SettingsTest, InstallerValuesAreReadAndNeverWritten) {
  Store(L"partnerCode", StringValue(L"p-17"));
  Store(L"programShort", StringValue(L"pwx"));
  Store(L"partnerCompaignInfo", StringValue(L"spring"));
  Store(L"innolan", StringValue(L"klingon"));
  BatchSettings settings(store);
  settings.Load();
  EXPECT_EQ(settings.partnerCode, L"p-17");
  EXPECT_EQ(settings.programShort, L"pwx");
  EXPECT_EQ(settings.partnerCompaignInfo, L"spring");
  EXPECT_EQ(settings.installerLanguage, L"klingon");

  // Even after both fields change, the stored values stay as the installer left them.
  settings.partnerCode = L"changed";
  settings.installerLanguage = L"changed";
  ASSERT_EQ(settings.Save(), RegistryStatus::Ok);
  EXPECT_EQ(Stored(L"partnerCode"), StringValue(L"p-17"));
  EXPECT_EQ(Stored(L"innolan"), StringValue(L"klingon"));
}

TEST_F(SettingsTest, ATextThatDoesNotFitItsRoomIsNotRead) {
  struct Case {
    std::wstring name;
    std::wstring AppSettings::*field;
    // The longest text, in characters, that Load accepts for the field; one character more is
    // refused.
    std::size_t roomCharacters;
  };
  const Case cases[] = {
      {L"Locale", &AppSettings::locale, AppSettings::kLocaleUnits - 1},
      {L"partnerCode", &AppSettings::partnerCode, 49},
      {L"partnerCompaignInfo", &AppSettings::partnerCompaignInfo, 639},
      {L"programShort", &AppSettings::programShort, 49},
      {L"innolan", &AppSettings::installerLanguage, 49},
      {L"themeName", &AppSettings::themeName, 49},
  };
  for (const auto& [name, field, room] : cases) {
    // é takes one UTF-16 unit but two UTF-8 bytes, so a room counted in UTF-8 bytes would refuse
    // this text.
    const std::wstring fits(room, L'\u00e9');
    Store(name, StringValue(fits));
    BatchSettings settings(store);
    settings.Load();
    EXPECT_EQ(settings.*field, fits) << platform::WideToUtf8(name);

    // One character over: Load must leave the field exactly as a fresh record had it before
    // loading.
    Store(name, StringValue(fits + L"x"));
    BatchSettings unchanged(store);
    const std::wstring before = unchanged.*field;
    unchanged.Load();
    EXPECT_EQ(unchanged.*field, before) << platform::WideToUtf8(name);
  }
}

TEST_F(SettingsTest, NumbersAreReadByTheirBytesWithinTheirRoom) {
  struct Case {
    const char* what;
    std::wstring name;
    RegistryValue stored;
    std::function<std::int64_t(const BatchSettings&)> field;
    // Absent means the case expects the field to keep the value it had before Load.
    std::optional<std::int64_t> expected;  // none: the field keeps its value
  };
  const auto disableUpdates = [](const BatchSettings& s) -> std::int64_t { return s.disableUpdates; };
  const auto lastUpdate = [](const BatchSettings& s) -> std::int64_t { return s.lastUpdate; };
  const auto colorTheme = [](const BatchSettings& s) -> std::int64_t { return s.colorTheme; };
  const auto includeImages = [](const BatchSettings& s) -> std::int64_t { return s.pstIncludeImages; };
  const std::vector<std::uint8_t> eightBytes{1, 0, 0, 0, 0, 0, 0, 0};
  // Traces: text "1" is the bytes 31 00 00 00, read as 49, which is not 1, so the flag is 0;
  // colorTheme takes the first byte, 0x31; "11" with its terminator is 6 bytes, too many for 4;
  // 0x101 keeps its low byte 1 for disableAI; 0xFFFFFFFF read signed is -1.
  const Case cases[] = {
      {"1 sets the flag", L"disableUpdates", DwordValue(1), disableUpdates, 1},
      {"2 is not 1", L"disableUpdates", DwordValue(2), disableUpdates, 0},
      {"text \"1\" reads as 49", L"disableUpdates", StringValue(L"1"), disableUpdates, 0},
      {"8 bytes do not fit 4", L"disableUpdates", BinaryValue(eightBytes), disableUpdates, std::nullopt},
      {"exactly 1 for onceMajorUpdate", L"onceMajorUpdate", DwordValue(1),
       [](const BatchSettings& s) -> std::int64_t { return s.onceMajorUpdate; }, 1},
      {"a 4-byte time", L"lastUpdate", DwordValue(5), lastUpdate, 5},
      {"9 bytes do not fit 8", L"lastUpdate", BinaryValue(std::vector<std::uint8_t>(9, 1)), lastUpdate, std::nullopt},
      {"first byte of a text", L"colorTheme", StringValue(L"1"), colorTheme, 0x31},
      {"6 bytes do not fit 4", L"colorTheme", StringValue(L"11"), colorTheme, std::nullopt},
      {"low byte of disableAI", L"disableAI", DwordValue(0x101),
       [](const BatchSettings& s) -> std::int64_t { return s.disableAI; }, 1},
      {"pst_format as stored", L"pst_format", DwordValue(7),
       [](const BatchSettings& s) -> std::int64_t { return s.pstFormat; }, 7},
      {"pst_export_mode signed", L"pst_export_mode", DwordValue(0xFFFFFFFF),
       [](const BatchSettings& s) -> std::int64_t { return s.pstExportMode; }, -1},
      {"non-zero is 1", L"pst_include_images", DwordValue(5), includeImages, 1},
      {"zero is 0", L"pst_include_images", DwordValue(0), includeImages, 0},
      {"8 bytes do not fit a flag", L"pst_merge_single", BinaryValue(eightBytes),
       [](const BatchSettings& s) -> std::int64_t { return s.pstMergeSingle; }, std::nullopt},
  };
  for (const auto& [what, name, stored, field, expected] : cases) {
    Store(name, stored);
    BatchSettings settings(store);
    // Earlier cases leave their values in the key, but each case checks only its own field against
    // the value it had before Load.
    const std::int64_t before = field(settings);
    settings.Load();
    EXPECT_EQ(field(settings), expected.value_or(before)) << what;
  }
}

// With no innolan, or with "German" (no exact code match), the locale comes from the system or
// falls back to English.
TEST_F(SettingsTest, TheInstallerLanguageWinsWhenItFitsAndIsExact) {
  EXPECT_EQ(BatchSettings(store).locale, PickedBySystemOr(L"English"));

  Store(L"innolan", StringValue(L"German"));
  EXPECT_EQ(BatchSettings(store).locale, PickedBySystemOr(L"English"));

  // "german", its terminator and padding: 160 bytes fit, 162 do not.
  RegistryValue padded = StringValue(L"german");
  // "german" and its terminator take 7 units, or 14 bytes; resize pads with zero bytes up to 160
  // bytes (80 units), and 162 bytes make 81 units.
  padded.data.resize(160);
  Store(L"innolan", padded);
  EXPECT_EQ(BatchSettings(store).locale, L"Deutsch");
  padded.data.resize(162);
  Store(L"innolan", padded);
  EXPECT_EQ(BatchSettings(store).locale, PickedBySystemOr(L"English"));
}

// The code comes from the current locale. A locale with no known code gives empty text, but once
// Load has read innolan as "klingon", the same locale gives that text.
TEST_F(SettingsTest, TheInstallerCodeFollowsTheLocale) {
  BatchSettings settings(store);
  settings.locale = L"Deutsch";
  EXPECT_EQ(settings.GetInstallerLanguageCode(), L"german");
  settings.locale = L"Klingon";
  EXPECT_EQ(settings.GetInstallerLanguageCode(), L"");
  Store(L"innolan", StringValue(L"klingon"));
  settings.Load();
  settings.locale = L"Klingon";
  EXPECT_EQ(settings.GetInstallerLanguageCode(), L"klingon");
}

// Deleting "Software" removes the settings key beneath it. Load must create the key again and
// repick the locale, so "Before" survives only when the system signals name no language.
TEST_F(SettingsTest, TheConstructorCreatesTheKeyAndLoadCreatesItAgainAndPicks) {
  BatchSettings settings(store);
  platform::RegistryKey key;
  const platform::RegistryKey root = platform::RegistryKey::Root(store);
  ASSERT_EQ(root.OpenSubKey(kSettingsRegistryKey, key), RegistryStatus::Ok);

  ASSERT_EQ(root.DeleteSubKey(L"Software"), RegistryStatus::Ok);
  settings.locale = L"Before";
  settings.Load();
  EXPECT_EQ(root.OpenSubKey(kSettingsRegistryKey, key), RegistryStatus::Ok);
  EXPECT_EQ(settings.locale, PickedBySystemOr(L"Before"));
}

TEST_F(SettingsTest, AKeyThatCannotBeMadeLeavesTheRecordAndFailsTheSave) {
  // A folder at the registry file's path means the key can be neither read nor written.
  std::filesystem::create_directories(file);  // a folder where the registry file belongs
  BatchSettings settings(store);
  EXPECT_EQ(settings.locale, PickedBySystemOr(L"English"));
  settings.locale = L"Kept";
  settings.lastUpdate = 42;
  settings.Load();
  // A failed Load leaves every field as it was.
  EXPECT_EQ(settings.locale, L"Kept");
  EXPECT_EQ(settings.lastUpdate, 42);
  EXPECT_EQ(settings.Save(), RegistryStatus::IoError);
}

TEST_F(SettingsTest, SavingKeepsTheOtherValuesOfTheKey) {
  // Values that are not record fields must outlive a Save of the record.
  Store(L"LastDir", StringValue(L"/home/someone/pictures"));
  Store(L"width", DwordValue(640));
  ASSERT_EQ(ChangedRecord(store, 1).Save(), RegistryStatus::Ok);
  EXPECT_EQ(Stored(L"LastDir"), StringValue(L"/home/someone/pictures"));
  EXPECT_EQ(Stored(L"width"), DwordValue(640));
}

TEST_F(SettingsTest, SavesFromTwoThreadsNeverInterleave) {
  const BatchSettings first = ChangedRecord(store, 1);
  const BatchSettings second = ChangedRecord(store, 2);
  ASSERT_EQ(first.Save(), RegistryStatus::Ok);
  constexpr int kSaves = 15;
  // Counts savers still running; each lowers it once after its last save.
  std::atomic<int> saving = 2;
  const auto saveRepeatedly = [&](const BatchSettings& settings) {
    for (int i = 0; i < kSaves; ++i) EXPECT_EQ(settings.Save(), RegistryStatus::Ok);
    --saving;
  };
  std::thread window(saveRepeatedly, std::cref(first));
  std::thread update(saveRepeatedly, std::cref(second));
  // Runs at least kSaves rounds and keeps going until both savers finish; i % kSaves keeps the
  // extra names within LastDir0 to LastDir14.
  for (int i = 0; i < kSaves || saving > 0; ++i) {
    Store(L"LastDir" + std::to_wstring(i % kSaves), StringValue(L"dir"));
    // A load sees whole saves only.
    BatchSettings loaded(store);
    loaded.Load();
    EXPECT_TRUE(StoredFields(loaded) == StoredFields(first) || StoredFields(loaded) == StoredFields(second));
  }
  window.join();
  update.join();
  // Every value written between saves is still there, so no save wrote back an older copy of the
  // key.
  for (int i = 0; i < kSaves; ++i) EXPECT_EQ(Stored(L"LastDir" + std::to_wstring(i)), StringValue(L"dir"));
}

TEST_F(SettingsTest, SavesFromTwoProcessesLoseNothingAndNeverTearTheFile) {
  ASSERT_EQ(ChangedRecord(store, 1).Save(), RegistryStatus::Ok);
  constexpr int kSaves = 8;
  std::vector<pid_t> children;
  for (int seed : {1, 2}) {
    // Each child opens its own store on the same file. It saves its record and adds its own child
    // values, so the two processes' writes interleave.
    children.push_back(testsupport::RunInChild([&, seed] {
      platform::RegistryStore own(file);
      const BatchSettings settings = ChangedRecord(own, seed);
      platform::RegistryKey key;
      ASSERT_EQ(platform::RegistryKey::Root(own).OpenSubKey(kSettingsRegistryKey, key), RegistryStatus::Ok);
      for (int i = 0; i < kSaves; ++i) {
        EXPECT_EQ(settings.Save(), RegistryStatus::Ok);
        EXPECT_EQ(key.SetValue(L"child" + std::to_wstring(seed) + L"_" + std::to_wstring(i), DwordValue(i)),
                  RegistryStatus::Ok);
      }
    }));
  }
  // The check given to WaitForChildren requires the file text to come out unchanged after parsing
  // and formatting again, which a partly written file would not.
  testsupport::WaitForChildren(children, [&] {
    std::string text;
    EXPECT_FALSE(platform::ReadWholeFile(file, text));
    EXPECT_EQ(platform::FormatRegistryText(platform::ParseRegistryText(text)), text) << "torn file";
  });

  const BatchSettings first = ChangedRecord(store, 1);
  const BatchSettings second = ChangedRecord(store, 2);
  BatchSettings loaded(store);
  loaded.Load();
  // Each value whole, from one process or the other.
  EXPECT_TRUE(loaded.locale == first.locale || loaded.locale == second.locale);
  EXPECT_TRUE(loaded.lastUpdate == first.lastUpdate || loaded.lastUpdate == second.lastUpdate);
  EXPECT_TRUE(loaded.themeName == first.themeName || loaded.themeName == second.themeName);
  // Every value either child added survives, so neither process's save wiped out the other's
  // additions.
  for (int seed : {1, 2}) {
    for (int i = 0; i < kSaves; ++i) {
      EXPECT_EQ(Stored(L"child" + std::to_wstring(seed) + L"_" + std::to_wstring(i)), DwordValue(i));
    }
  }
}

}  // namespace
