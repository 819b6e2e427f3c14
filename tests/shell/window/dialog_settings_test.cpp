// The main window's saved values: what is read back, what is never saved, and the
// destination list across a change of language.
#include <gtest/gtest.h>

#include "shell/window/destination_entries.h"
#include "shell/window/dialog_settings.h"
#include "tests/support/scratch_folder.h"

namespace {

using platform::RegistryKey;

// The overwrite label passed to both save and load; the tests expect a destination equal to it
// never to be stored or read back as a folder.
constexpr wchar_t kOverwrite[] = L"Overwrite original files";

// Keeps the registry store in a file inside a scratch folder; scratch_ is declared before store_
// because members are built in declaration order and store_'s path comes from scratch_.
class DialogSettingsTest : public ::testing::Test {
 protected:
  // Opens or creates the settings key so a test can write raw values behind SaveDialogSettings; it
  // uses EXPECT_EQ because gtest's ASSERT macros can only be used in functions that return void.
  RegistryKey Key() {
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Root(store_).CreateSubKey(kSettingsRegistryKey, key),
              platform::RegistryStatus::Ok);
    return key;
  }
  testsupport::ScratchFolder scratch_;
  platform::RegistryStore store_{scratch_.path() / "registry.reg"};
};

TEST_F(DialogSettingsTest, SavedValuesComeBackWhole) {
  // width, height, widthType, heightType, format
  const DialogValues values{L"", 800, 600, 2, 1, 1};
  // The 200-character prefix is under the 259 characters the next test expects at most, so it
  // should come back whole.
  BatchSettings batch(store_);
  batch.prefix = std::wstring(200, L'p');
  batch.suffix = L"_s";
  batch.usePrefix = 1;
  batch.caseMode = 2;
  batch.canvasWidth = 640;
  batch.canvasColor = 0x00FF8040;
  ASSERT_TRUE(SaveDialogSettings(store_, kOverwrite, L"/home/u/out", values, batch));

  DialogValues loaded;
  BatchSettings read(store_);
  ASSERT_TRUE(LoadDialogSettings(store_, kOverwrite, loaded, read));
  EXPECT_EQ(loaded.lastDestination, L"/home/u/out");
  EXPECT_EQ(loaded.width, 800u);
  EXPECT_EQ(loaded.height, 600u);
  EXPECT_EQ(loaded.widthType, 2u);
  EXPECT_EQ(loaded.heightType, 1u);
  EXPECT_EQ(loaded.format, 1u);
  EXPECT_EQ(read.prefix, std::wstring(200, L'p'));
  EXPECT_EQ(read.suffix, L"_s");
  EXPECT_EQ(read.usePrefix, 1);
  EXPECT_EQ(read.caseMode, 2);
  EXPECT_EQ(read.canvasWidth, 640);
  EXPECT_EQ(read.canvasColor, 0x00FF8040u);
}

TEST_F(DialogSettingsTest, OverwriteEntryIsNeverSavedAndZeroSizesAreIgnored) {
  BatchSettings batch(store_);
  // Saved in turn: a folder, then the overwrite label, then nothing; the load below expects the
  // later two to leave /kept in place.
  ASSERT_TRUE(SaveDialogSettings(store_, kOverwrite, L"/kept", {}, batch));
  ASSERT_TRUE(SaveDialogSettings(store_, kOverwrite, kOverwrite, {}, batch));
  ASSERT_TRUE(SaveDialogSettings(store_, kOverwrite, L"", {}, batch));
  // A zero width written straight into the key is expected to be passed over on load, so the 1024
  // set below survives; the 300-character prefix is expected to be cut to 259.
  Key().SetValue(L"width", platform::DwordValue(0));
  Key().SetValue(L"prefix", platform::StringValue(std::wstring(300, L'x')));
  DialogValues loaded;
  loaded.width = 1024;  // the page's own value
  BatchSettings read(store_);
  ASSERT_TRUE(LoadDialogSettings(store_, kOverwrite, loaded, read));
  EXPECT_EQ(loaded.lastDestination, L"/kept");
  EXPECT_EQ(loaded.width, 1024u);
  EXPECT_FALSE(loaded.format.has_value());  // never saved: unknown
  EXPECT_EQ(read.prefix.size(), 259u);

  // A saved overwrite entry (from elsewhere) is not taken as a destination.
  Key().SetValue(L"LastDir", platform::StringValue(kOverwrite));
  DialogValues again;
  ASSERT_TRUE(LoadDialogSettings(store_, kOverwrite, again, read));
  EXPECT_TRUE(again.lastDestination.empty());
}

TEST(DestinationEntries, LanguageChangeKeepsFoldersAndChoice) {
  const std::vector<std::wstring> oldEntries = {L"Overwrite original files", L"/a", L"/b"};
  struct Case {
    const char* name;
    int selection;
    std::wstring text;
    int newSelection;
    std::wstring newText;
  };
  // Typed text equal to a listed folder takes that folder's index, here 1 for /a; any other typed
  // text keeps selection -1.
  const Case cases[] = {
      {"overwrite entry chosen", 0, L"Overwrite original files", 0, L"Originale überschreiben"},
      {"a listed folder", 2, L"/b", 2, L"/b"},
      {"a typed folder stays typed", -1, L"/typed", -1, L"/typed"},
      {"typed text equal to a folder selects it", -1, L"/a", 1, L"/a"},
      {"nothing", -1, L"", -1, L""},
  };
  // Each case starts from the same three entries; the new label replaces the first entry and the
  // folders follow unchanged, while c.name marks which case failed.
  for (const Case& c : cases) {
    const DestinationEntries relabelled =
        RelabelDestinations({oldEntries, c.selection, c.text}, L"Originale überschreiben");
    EXPECT_EQ(relabelled.entries,
              (std::vector<std::wstring>{L"Originale überschreiben", L"/a", L"/b"}))
        << c.name;
    EXPECT_EQ(relabelled.selection, c.newSelection) << c.name;
    EXPECT_EQ(relabelled.text, c.newText) << c.name;
  }
}

}  // namespace
