/*
 * Exercises RegistryStore and RegistryKey, which keep registry-style keys and typed values in one
 * text file in the export format. Keys are reached by backslash-separated paths matched without
 * regard to case, and each call returns a RegistryStatus. The fixture builds a scratch folder,
 * then a file path under a subfolder that does not yet exist, then a store on that path, then its
 * root key. Later tests check that only real changes rewrite the file, and that several stores, in
 * threads or in separate processes, lose no change and never leave a half-written file.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/locked_file_update.h"
#include "platform/registry_text.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

using testsupport::RunInChild;
using testsupport::ScratchFolder;
using testsupport::WaitForChildren;

class RegistryStoreTest : public ::testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT, so a failure is recorded but the key is still returned to the
  // caller.
  RegistryKey CreateKey(std::wstring_view path) {
    RegistryKey key;
    EXPECT_EQ(root.CreateSubKey(path, key), RegistryStatus::Ok);
    return key;
  }

  // Records a failure when ReadWholeFile returns a true value, and hands back whatever text it
  // read.
  std::string FileText() const {
    std::string text;
    EXPECT_FALSE(ReadWholeFile(file, text));
    return text;
  }

  // These four members are built in declaration order, and each initializer uses the one before
  // it.
  ScratchFolder scratch;
  fs::path file = scratch.path() / "kestrelvan" / "registry.reg";
  RegistryStore store{file};
  RegistryKey root = RegistryKey::Root(store);
};

// Sets count values named "<prefix><n>" to n, each its own change.
void SetNumberedValues(const RegistryKey& key, const std::wstring& prefix, int count) {
  // Every SetValue is its own call, so writers running at once interleave value by value. The
  // ASSERT ends this helper on the first failure.
  for (int n = 0; n < count; ++n) {
    ASSERT_EQ(key.SetValue(prefix + std::to_wstring(n), DwordValue(static_cast<std::uint32_t>(n))),
              RegistryStatus::Ok);
  }
}

void ExpectNumberedValues(const RegistryKey& key, const std::wstring& prefix, int count) {
  for (int n = 0; n < count; ++n) {
    RegistryValue value;
    ASSERT_EQ(key.QueryValue(prefix + std::to_wstring(n), value), RegistryStatus::Ok) << n;
    EXPECT_EQ(value, DwordValue(static_cast<std::uint32_t>(n)));
  }
}

TEST_F(RegistryStoreTest, CreatesAndOpensNestedKeysWithoutRegardToCase) {
  RegistryKey key;
  bool created = false;
  ASSERT_EQ(root.CreateSubKey(L"Software\\kestrelvan\\PWX", key, &created), RegistryStatus::Ok);
  EXPECT_TRUE(created);
  EXPECT_EQ(key.Path(), L"Software\\kestrelvan\\PWX");
  // A differently cased path finds the same key, so created stays false.
  ASSERT_EQ(root.CreateSubKey(L"SOFTWARE\\kestrelvan\\pwx", key, &created), RegistryStatus::Ok);
  EXPECT_FALSE(created);

  RegistryKey software;
  ASSERT_EQ(root.OpenSubKey(L"software", software), RegistryStatus::Ok);
  RegistryKey opened;
  EXPECT_EQ(software.OpenSubKey(L"Kestrelvan\\PWX", opened), RegistryStatus::Ok);
  EXPECT_EQ(software.OpenSubKey(L"missing", opened), RegistryStatus::NotFound);

  std::vector<std::wstring> names;
  ASSERT_EQ(root.EnumSubKeyNames(names), RegistryStatus::Ok);
  EXPECT_EQ(names, std::vector<std::wstring>{L"Software"});
  CreateKey(L"Software\\alpha");
  ASSERT_EQ(software.EnumSubKeyNames(names), RegistryStatus::Ok);
  // alpha was created after kestrelvan yet comes first, so names come back in name order here.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"alpha", L"kestrelvan"}));
}

TEST_F(RegistryStoreTest, OpeningInAMissingFileFindsNothingAndWritesNothing) {
  RegistryKey key;
  EXPECT_EQ(root.OpenSubKey(L"Software", key), RegistryStatus::NotFound);
  RegistryValue value;
  EXPECT_EQ(root.QueryValue(L"x", value), RegistryStatus::NotFound);
  // Lookups in a missing file report NotFound and create neither the file nor its folder.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(RegistryStoreTest, SetsQueriesEnumeratesAndDeletesValues) {
  const RegistryKey key = CreateKey(L"Software\\kestrelvan\\PWX");
  ASSERT_EQ(key.SetValue(L"Locale", StringValue(L"Deutsch")), RegistryStatus::Ok);
  ASSERT_EQ(key.SetValue(L"", StringValue(L"default")), RegistryStatus::Ok);
  ASSERT_EQ(key.SetValue(L"lastUpdate", BinaryValue(std::vector<std::uint8_t>{1, 2, 3})), RegistryStatus::Ok);
  // LOCALE replaces the string named Locale with a dword. The name keeps its first spelling, as
  // the enumeration below shows.
  ASSERT_EQ(key.SetValue(L"LOCALE", DwordValue(7)), RegistryStatus::Ok);

  RegistryValue value;
  ASSERT_EQ(key.QueryValue(L"locale", value), RegistryStatus::Ok);
  EXPECT_EQ(value, DwordValue(7));
  ASSERT_EQ(key.QueryValue(L"", value), RegistryStatus::Ok);
  EXPECT_EQ(value.type, RegistryType::String);
  EXPECT_EQ(TextFromRegistryBytes(value.data), L"default");
  EXPECT_EQ(key.QueryValue(L"missing", value), RegistryStatus::NotFound);

  std::vector<std::wstring> names;
  ASSERT_EQ(key.EnumValueNames(names), RegistryStatus::Ok);
  // Names come in the order they were first set, with the empty name standing for the key's
  // default value.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Locale", L"", L"lastUpdate"}));

  EXPECT_EQ(key.DeleteValue(L"LastUpdate"), RegistryStatus::Ok);
  EXPECT_EQ(key.DeleteValue(L"lastUpdate"), RegistryStatus::NotFound);
  ASSERT_EQ(key.EnumValueNames(names), RegistryStatus::Ok);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Locale", L""}));
}

TEST_F(RegistryStoreTest, DeletingAKeyRemovesEverythingBelowIt) {
  const RegistryKey key = CreateKey(L"Software\\kestrelvan\\PWX");
  ASSERT_EQ(CreateKey(L"Software\\kestrelvan\\PWX\\Theme").SetValue(L"a", DwordValue(1)), RegistryStatus::Ok);
  ASSERT_EQ(CreateKey(L"Software\\other").SetValue(L"b", DwordValue(2)), RegistryStatus::Ok);

  // Deleting matches without regard to case and takes the whole subtree. The empty path, meaning
  // the root itself, is refused.
  EXPECT_EQ(root.DeleteSubKey(L"software\\KESTRELVAN"), RegistryStatus::Ok);
  EXPECT_EQ(root.DeleteSubKey(L"Software\\kestrelvan"), RegistryStatus::NotFound);
  EXPECT_EQ(root.DeleteSubKey(L""), RegistryStatus::InvalidArgument);

  RegistryKey opened;
  EXPECT_EQ(root.OpenSubKey(L"Software\\kestrelvan\\PWX\\Theme", opened), RegistryStatus::NotFound);
  RegistryValue value;
  // The handle key still names the deleted path: reads report NotFound, and SetValue does not
  // bring the key back.
  EXPECT_EQ(key.QueryValue(L"a", value), RegistryStatus::NotFound);
  EXPECT_EQ(key.SetValue(L"a", DwordValue(1)), RegistryStatus::NotFound);
  std::vector<std::wstring> names;
  EXPECT_EQ(key.EnumValueNames(names), RegistryStatus::NotFound);
  ASSERT_EQ(root.OpenSubKey(L"Software\\other", opened), RegistryStatus::Ok);
  EXPECT_EQ(opened.QueryValue(L"b", value), RegistryStatus::Ok);
}

TEST_F(RegistryStoreTest, RefusesNamesTheFileCannotHold) {
  // 255 characters is the longest name accepted. One more is refused, as are leading, trailing and
  // doubled backslashes and line breaks.
  const std::wstring longest(255, L'k');
  RegistryKey key;
  EXPECT_EQ(root.CreateSubKey(longest, key), RegistryStatus::Ok);
  for (const std::wstring& path : {std::wstring(L"\\lead"), std::wstring(L"trail\\"), std::wstring(L"a\\\\b"),
                                   std::wstring(L"line\nbreak"), longest + L"k"}) {
    EXPECT_EQ(root.CreateSubKey(path, key), RegistryStatus::InvalidArgument) << path.size();
    EXPECT_EQ(root.OpenSubKey(path, key), RegistryStatus::InvalidArgument) << path.size();
  }
  EXPECT_EQ(root.SetValue(L"line\nbreak", DwordValue(1)), RegistryStatus::InvalidArgument);
  // A default-constructed key belongs to no store, so SetValue on it is refused.
  EXPECT_EQ(RegistryKey().SetValue(L"a", DwordValue(1)), RegistryStatus::InvalidArgument);
}

TEST_F(RegistryStoreTest, WritesOnlyWhatChangesAndLeavesNoTemporaryFiles) {
  const RegistryKey key = CreateKey(L"K");
  ASSERT_EQ(key.SetValue(L"v", DwordValue(1)), RegistryStatus::Ok);
  struct stat before{};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  // The file is created readable and writable by its owner only.
  EXPECT_EQ(before.st_mode & 0777, 0600u);
  ASSERT_EQ(key.SetValue(L"v", DwordValue(1)), RegistryStatus::Ok);
  CreateKey(L"k");
  struct stat after{};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // An unchanged value and a key differing only in case write nothing, so the inode stays the
  // same.
  EXPECT_EQ(before.st_ino, after.st_ino);

  ASSERT_EQ(key.SetValue(L"v", DwordValue(2)), RegistryStatus::Ok);
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // A real change replaces the file with a new one rather than editing it in place. Afterwards the
  // folder still holds only that one file.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(RegistryStoreTest, KeepsWhatAPersonWroteAndWritesReadableText) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Mine]\r\n"
                         "\"Mine\"=\"kept \\\"as is\\\"\"\r\n"
                         "this line is damaged\r\n";
  ASSERT_EQ(CreateKey(L"Software\\kestrelvan\\PWX").SetValue(L"Locale", StringValue(L"English")), RegistryStatus::Ok);
  // On rewrite, CRLF becomes LF, the damaged line is dropped and parent keys appear as empty
  // sections. Keys are sorted without regard to case: kestrelvan comes before Mine although 'M'
  // sorts before 'k' in ASCII.
  EXPECT_EQ(FileText(),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\kestrelvan]\n\n"
            "[HKEY_CURRENT_USER\\Software\\kestrelvan\\PWX]\n"
            "\"Locale\"=\"English\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Mine]\n"
            "\"Mine\"=\"kept \\\"as is\\\"\"\n\n");
}

TEST_F(RegistryStoreTest, AFileThatCannotBeUsedIsAnIoError) {
  // A folder on the file's path makes both writes and reads fail with IoError, unlike a missing
  // file, which reads as NotFound.
  fs::create_directories(file);  // a folder where the file belongs
  RegistryKey key;
  RegistryValue value;
  EXPECT_EQ(root.CreateSubKey(L"K", key), RegistryStatus::IoError);
  EXPECT_EQ(root.QueryValue(L"v", value), RegistryStatus::IoError);

  const fs::path blocker = scratch.path() / "blocker";
  std::ofstream(blocker) << "a file, not a folder";
  // Here the file's parent is a regular file, so the folder can be neither created nor read.
  RegistryStore below(blocker / "registry.reg");
  EXPECT_EQ(RegistryKey::Root(below).CreateSubKey(L"K", key), RegistryStatus::IoError);
  EXPECT_EQ(RegistryKey::Root(below).OpenSubKey(L"K", key), RegistryStatus::IoError);
}

TEST(RegistryDefaultFile, LivesInTheConfigFolder) {
  testsupport::ScopedEnvironment environment;
  environment.Set("XDG_CONFIG_HOME", "/config/home");
  // The file sits in the kestrelvan folder under XDG_CONFIG_HOME.
  EXPECT_EQ(DefaultRegistryFile(), "/config/home/kestrelvan/registry.reg");
}

TEST_F(RegistryStoreTest, ThreadsWritingAtOnceLoseNothing) {
  RegistryStore second(file);  // a second store: the flock alone keeps it in step
  const RegistryKey key = CreateKey(L"Software\\kestrelvan\\PWX");
  RegistryKey other;
  ASSERT_EQ(RegistryKey::Root(second).OpenSubKey(L"Software\\kestrelvan\\PWX", other), RegistryStatus::Ok);
  constexpr int kValues = 40;
  std::vector<std::thread> threads;
  threads.emplace_back([&] { SetNumberedValues(key, L"a", kValues); });
  threads.emplace_back([&] { SetNumberedValues(key, L"b", kValues); });
  threads.emplace_back([&] { SetNumberedValues(other, L"c", kValues); });
  threads.emplace_back([&] { SetNumberedValues(other, L"d", kValues); });
  for (auto& thread : threads) thread.join();
  // All 160 values must be present. Each change has to work on the latest file contents, or one
  // writer's older copy would drop another's values.
  for (const wchar_t* prefix : {L"a", L"b", L"c", L"d"}) ExpectNumberedValues(key, prefix, kValues);
}

TEST_F(RegistryStoreTest, ProcessesWritingAtOnceLoseNothingAndNeverTearTheFile) {
  CreateKey(L"Software\\kestrelvan\\PWX");
  constexpr int kValues = 40;
  std::vector<pid_t> children;
  for (const wchar_t* prefix : {L"p", L"q"}) {
    children.push_back(RunInChild([&, prefix] {
      RegistryStore own(file);
      RegistryKey key;
      ASSERT_EQ(RegistryKey::Root(own).OpenSubKey(L"Software\\kestrelvan\\PWX", key), RegistryStatus::Ok);
      SetNumberedValues(key, prefix, kValues);
    }));
  }
  // While the children run, each check reads the file and requires that parsing and then
  // formatting it gives back the same text, which a half-written file would fail.
  WaitForChildren(children, [&] {
    const std::string text = FileText();
    ASSERT_EQ(FormatRegistryText(ParseRegistryText(text)), text) << "torn file";
  });
  RegistryKey key;
  ASSERT_EQ(root.OpenSubKey(L"Software\\kestrelvan\\PWX", key), RegistryStatus::Ok);
  ExpectNumberedValues(key, L"p", kValues);
  ExpectNumberedValues(key, L"q", kValues);
}

}  // namespace
}  // namespace platform
