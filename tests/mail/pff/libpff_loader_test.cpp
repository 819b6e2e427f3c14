/*
 * Exercises the loader that finds a libpff shared library, binds its exports into the LibpffApi
 * table and caches the result. LoadLibpff searches the places set by SetLibpffSearchPlaces,
 * GetLibpffApi hands out the bound table, and UnloadLibpff empties it so that the next load
 * searches again. Tests judge a binding by copying the table into an array of function pointers
 * and checking which slots are null. The sources are the real system library, fake libraries
 * placed in a scratch program folder, and a table installed through LibpffApiOverride. The loaded
 * library and its table persist between calls, so the fixture unloads and restores the default
 * places after every test.
 */
#include "mail/pff/libpff_loader.h"

#include <array>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

using testsupport::ScratchFolder;

using Slots = std::array<void (*)(), kLibpffApiSlotCount>;

// Reads the table as kLibpffApiSlotCount function pointers by copying its raw bytes, so slot i is
// the i-th member. The copy assumes LibpffApi is exactly the size of that array.
Slots SlotsOf(const LibpffApi& api) {
  Slots slots;
  std::memcpy(slots.data(), &api, sizeof api);
  return slots;
}

// Exports a library must have for a load to succeed. ToolsFolderBeatsSystem checks that a library
// exporting only these binds exactly these slots and leaves every other slot null.
const std::set<int> kRequiredSlots = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                      11, 12, 17, 18, 19, 20, 21, 22, 23, 45, 46};
// libpff_item_get_parent_identifier, libpff_file_get_number_of_zero_filled_blocks and
// libpff_file_get_recovery_scan_progress.
const std::set<int> kSlotsDebianLacks = {31, 34, 35};

// True only when every slot is null, as after a failed load or after UnloadLibpff.
bool AllEmpty(const LibpffApi& api) {
  for (auto entry : SlotsOf(api)) {
    if (entry != nullptr) return false;
  }
  return true;
}

// A scratch program folder as the only place besides the given system library.
class LibpffLoaderTest : public ::testing::Test {
 protected:
  // Makes the scratch folder the program folder and names the system library to try. The lambda
  // captures the path by value, so it stays valid after this call returns.
  void SearchOnly(const std::string& systemLibrary) {
    const fs::path folder = program_.path();
    SetLibpffSearchPlaces(
        {.programFolder = [folder] { return folder; }, .systemLibrary = systemLibrary});
  }
  // Every test starts with the scratch folder installed as the program folder; tests that need the
  // real library call SearchOnly again with its name.
  void SetUp() override { SearchOnly(""); }
  // The loaded library and its cached path outlive a test, so both are released and the default
  // places put back; otherwise the next test's load could return this test's path.
  void TearDown() override {
    UnloadLibpff();
    SetLibpffSearchPlaces(DefaultLibpffSearchPlaces());
  }

  const fs::path& folder() const { return program_.path(); }
  // Copies a library to a path under the scratch folder, creating its parent folders first. The
  // old file is removed because copy_file with default options fails when the target exists, and
  // some tests place twice at one path.
  fs::path Place(const fs::path& library, const fs::path& relative) {
    const fs::path target = folder() / relative;
    fs::create_directories(target.parent_path());
    fs::remove(target);
    fs::copy_file(library, target);
    return target;
  }
  // Links to the real library instead of copying it, so the candidate beside the program binds the
  // same exports as the system one.
  fs::path LinkSystemLibrary(const fs::path& relative) {
    const fs::path target = folder() / relative;
    fs::create_directories(target.parent_path());
    fs::create_symlink(SYSTEM_LIBPFF, target);
    return target;
  }

 private:
  ScratchFolder program_;
};

// Requires every slot to be bound except the three in kSlotsDebianLacks, which must stay null.
void ExpectDebianSlots(const LibpffApi& api) {
  const Slots slots = SlotsOf(api);
  for (int slot = 0; slot < kLibpffApiSlotCount; ++slot) {
    EXPECT_EQ(slots[slot] == nullptr, kSlotsDebianLacks.contains(slot)) << "slot " << slot;
  }
}

TEST_F(LibpffLoaderTest, SystemLibraryBindsEveryExportItHas) {
  SearchOnly("libpff.so.1");
  fs::path path;
  // The error starts non-empty, so the test shows that a successful load clears it.
  std::string error = "stale";
  ASSERT_TRUE(LoadLibpff(path, error)) << error;
  EXPECT_EQ(error, "");
  // The library is named only by its file name, yet the reported path must be absolute. Canonical
  // forms are compared because the system path may run through links.
  EXPECT_TRUE(path.is_absolute()) << path;
  EXPECT_EQ(fs::canonical(path), fs::canonical(SYSTEM_LIBPFF));
  ExpectDebianSlots(GetLibpffApi());
  EXPECT_GT(GetLibpffApi().libpff_get_access_flags_read(), 0);
}

// Our prototypes against the real library: a mailbox opens and its tree can be read, and a
// file that is no mailbox leaves an error text.
TEST_F(LibpffLoaderTest, BoundEntryPointsReadARealMailbox) {
  SearchOnly("libpff.so.1");
  fs::path path;
  std::string error;
  ASSERT_TRUE(LoadLibpff(path, error)) << error;
  const LibpffApi& api = GetLibpffApi();
  const std::string mailbox = std::string(TAMBLET_FIXTURE_DIR) + "/enron.pst";
  // Without the fixture mailbox the test is skipped rather than failed.
  if (!fs::exists(mailbox)) GTEST_SKIP() << "fixture missing: " << mailbox;

  LibpffError* libraryError = nullptr;
  EXPECT_EQ(api.libpff_check_file_signature_wide(mailbox.c_str(), &libraryError), 1);
  LibpffFile* file = nullptr;
  ASSERT_EQ(api.libpff_file_initialize(&file, &libraryError), 1);
  ASSERT_EQ(api.libpff_file_open_wide(file, mailbox.c_str(), api.libpff_get_access_flags_read(),
                                      &libraryError),
            1);
  LibpffItem* root = nullptr;
  ASSERT_EQ(api.libpff_file_get_root_folder(file, &root, &libraryError), 1);
  int subFolders = 0;
  EXPECT_EQ(api.libpff_folder_get_number_of_sub_folders(root, &subFolders, &libraryError), 1);
  EXPECT_GT(subFolders, 0);
  LibpffItem* first = nullptr;
  ASSERT_EQ(api.libpff_folder_get_sub_folder(root, 0, &first, &libraryError), 1);
  // Asks for the size first and sizes the buffer to it. strlen then shows the name has characters
  // before its terminating null, not just reserved space.
  std::size_t nameSize = 0;
  ASSERT_EQ(api.libpff_folder_get_utf8_name_size(first, &nameSize, &libraryError), 1);
  std::string name(nameSize, '\0');
  ASSERT_EQ(api.libpff_folder_get_utf8_name(first, reinterpret_cast<std::uint8_t*>(name.data()),
                                            nameSize, &libraryError),
            1);
  EXPECT_GT(std::strlen(name.c_str()), 0u);
  EXPECT_EQ(api.libpff_item_free(&first, &libraryError), 1);
  EXPECT_EQ(api.libpff_item_free(&root, &libraryError), 1);
  // Closing returns 0 here, while the other calls return 1 on success. The handle stays allocated
  // and is reused below.
  EXPECT_EQ(api.libpff_file_close(file, &libraryError), 0);

  // Opening the shared library file itself as a mailbox must fail and leave an error object whose
  // text can be printed.
  EXPECT_NE(api.libpff_file_open_wide(file, SYSTEM_LIBPFF, api.libpff_get_access_flags_read(),
                                      &libraryError),
            1);
  ASSERT_NE(libraryError, nullptr);
  char text[512] = {};
  EXPECT_GT(api.libpff_error_sprint(libraryError, text, sizeof text), 0);
  EXPECT_GT(std::strlen(text), 0u);
  // Freeing the error must also set the caller's pointer to null.
  api.libpff_error_free(&libraryError);
  EXPECT_EQ(libraryError, nullptr);
  EXPECT_EQ(api.libpff_file_free(&file, &libraryError), 1);
}

// The program folder holds a link to the real library, and the tools subfolder holds a fake that
// lacks a required export. The load succeeds with the link and the real slot set, so the folder
// beside the program is tried first and the tools fake is never bound.
TEST_F(LibpffLoaderTest, LibraryBesideTheProgramBeatsToolsAndSystem) {
  SearchOnly("libpff.so.1");
  const fs::path beside = LinkSystemLibrary("libpff.so.1");
  Place(FAKE_LIBPFF_WITHOUT_ERROR_FREE, "tools/libpff.so.1");
  fs::path path;
  std::string error;
  ASSERT_TRUE(LoadLibpff(path, error)) << error;
  EXPECT_EQ(path, beside);
  ExpectDebianSlots(GetLibpffApi());
}

// Only the tools subfolder and the system library hold candidates here. The tools fake wins, and
// it binds the required slots and nothing else.
TEST_F(LibpffLoaderTest, ToolsFolderBeatsSystem) {
  SearchOnly("libpff.so.1");
  const fs::path tools = Place(FAKE_LIBPFF_REQUIRED_ONLY, "tools/libpff.so.1");
  fs::path path;
  std::string error;
  ASSERT_TRUE(LoadLibpff(path, error)) << error;
  EXPECT_EQ(path, tools);
  const Slots slots = SlotsOf(GetLibpffApi());
  for (int slot = 0; slot < kLibpffApiSlotCount; ++slot) {
    EXPECT_EQ(slots[slot] != nullptr, kRequiredSlots.contains(slot)) << "slot " << slot;
  }
}

// A library that lacks a required export fails, leaves the output path as it was and leaves the
// table empty. Replacing it at the same path then loads, so a failure is not cached.
TEST_F(LibpffLoaderTest, MissingRequiredExportLeavesTheTableEmptyAndIsRetried) {
  Place(FAKE_LIBPFF_WITHOUT_ERROR_FREE, "libpff.so.1");
  fs::path path = "untouched";
  std::string error;
  EXPECT_FALSE(LoadLibpff(path, error));
  EXPECT_EQ(error, "libpff.dll missing exports.");
  EXPECT_EQ(path, "untouched");
  EXPECT_TRUE(AllEmpty(GetLibpffApi()));

  const fs::path good = Place(FAKE_LIBPFF_REQUIRED_ONLY, "libpff.so.1");
  ASSERT_TRUE(LoadLibpff(path, error)) << error;
  EXPECT_EQ(path, good);
  EXPECT_NE(GetLibpffApi().libpff_error_free, nullptr);
}

TEST_F(LibpffLoaderTest, FailureTexts) {
  fs::path path;
  std::string error;
  // A system library name that resolves nowhere gives the not-found text.
  SearchOnly("libpff-absent.so.1");
  EXPECT_FALSE(LoadLibpff(path, error));
  EXPECT_EQ(error, "libpff.dll not found.");

  // A candidate that exists is taken even when it cannot be loaded.
  SearchOnly("libpff.so.1");
  fs::create_directory(folder() / "libpff.so.1");
  EXPECT_FALSE(LoadLibpff(path, error));
  EXPECT_EQ(error, "LoadLibrary(libpff.dll) failed.");
  // The failed load leaves no slot bound.
  EXPECT_TRUE(AllEmpty(GetLibpffApi()));
}

// After a success the library file is deleted. The second call still succeeds with the same path
// and clears the error, so it answers from the cache without searching.
TEST_F(LibpffLoaderTest, SecondLoadReturnsTheCachedPath) {
  const fs::path first = Place(FAKE_LIBPFF_REQUIRED_ONLY, "libpff.so.1");
  fs::path path;
  std::string error;
  ASSERT_TRUE(LoadLibpff(path, error));
  fs::remove(first);
  fs::path again;
  error = "stale";
  EXPECT_TRUE(LoadLibpff(again, error));
  EXPECT_EQ(again, first);
  EXPECT_EQ(error, "");
}

// After UnloadLibpff the file beside the program is deleted and a copy is placed in tools. The
// next load returning the tools path proves that it searched again.
TEST_F(LibpffLoaderTest, UnloadEmptiesTheTableAndTheNextLoadSearchesAgain) {
  Place(FAKE_LIBPFF_REQUIRED_ONLY, "libpff.so.1");
  fs::path path;
  std::string error;
  ASSERT_TRUE(LoadLibpff(path, error));
  UnloadLibpff();
  EXPECT_TRUE(AllEmpty(GetLibpffApi()));
  const fs::path tools = Place(FAKE_LIBPFF_REQUIRED_ONLY, "tools/libpff.so.1");
  fs::remove(folder() / "libpff.so.1");
  ASSERT_TRUE(LoadLibpff(path, error));
  EXPECT_EQ(path, tools);
}

// While a LibpffApiOverride lives, GetLibpffApi returns the table it was given and LoadLibpff
// succeeds with its path. When the scope ends, the real binding and the cached path are back.
TEST_F(LibpffLoaderTest, FakeTableStandsInAndTheRealBindingReturns) {
  Place(FAKE_LIBPFF_REQUIRED_ONLY, "libpff.so.1");
  fs::path path;
  std::string error;
  ASSERT_TRUE(LoadLibpff(path, error));
  const auto realErrorFree = GetLibpffApi().libpff_error_free;
  {
    // Value-initialized, so every slot except the one set below is null.
    LibpffApi fake{};
    fake.libpff_get_access_flags_read = [] { return 42; };
    LibpffApiOverride override(fake, "fake.so");
    EXPECT_EQ(GetLibpffApi().libpff_get_access_flags_read(), 42);
    EXPECT_EQ(GetLibpffApi().libpff_error_free, nullptr);
    fs::path fakePath;
    EXPECT_TRUE(LoadLibpff(fakePath, error));
    EXPECT_EQ(fakePath, "fake.so");
  }
  EXPECT_EQ(GetLibpffApi().libpff_error_free, realErrorFree);
  EXPECT_TRUE(LoadLibpff(path, error));
  EXPECT_EQ(path, folder() / "libpff.so.1");
}

}  // namespace
