// Files written aside: temporary names that carry their process, commits that replace or keep
// what holds the final name, and the removal of what killed processes left.
#include "platform/aside_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using platform::AsideFile;
using platform::Placement;

namespace {

// Collects the names directly inside the folder, without looking into subfolders.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A process id that no process holds: a child that has ended and was reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  // The child ends at once with _exit, which skips the test framework's exit handlers in the
  // copied process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// An aside name has the form ".<name>.tmp-<pid>-<counter>", and each call gives a new counter. For
// names of 200 to 250 bytes plus ".html", the result stays within 255 bytes. Its owner still
// parses back, even when the cut falls inside the two-byte character.
TEST(AsideName, CarriesItsProcessAndFitsTheNameLimit) {
  const std::string name = platform::AsideName("report.csv");
  EXPECT_EQ(name.rfind(".report.csv.tmp-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
  EXPECT_NE(platform::AsideName("report.csv"), name);
  EXPECT_EQ(platform::AsideNameOwner(name), ::getpid());
  EXPECT_EQ(platform::AsideNameOwner(platform::AsideName("x", ".pdf")), ::getpid());

  std::string longest(250, 'a');
  longest.replace(200, 2, "\xc3\xa9");  // a two-byte character where the cut may fall
  for (std::size_t size = 200; size <= 250; ++size) {
    const std::string aside = platform::AsideName(longest.substr(0, size), ".html");
    EXPECT_LE(aside.size(), 255u) << size;
    EXPECT_EQ(platform::AsideNameOwner(aside), ::getpid()) << size;
  }

  // Where there are two markers the last one gives the owner. An extension may follow the number.
  // Hidden-less names, missing or non-numeric parts, a non-extension tail and process 0 all give
  // 0.
  const struct {
    const char* name;
    pid_t owner;
  } cases[] = {
      {".a.pdf.tmp-42-7", 42},
      {"..out.pst.tmp-10-0.tmp-42-0", 42},
      {".a.tmp-42-7.pdf", 42},
      {"a.pdf.tmp-42-7", 0},     // not hidden
      {".a.pdf.tmp-42-", 0},     // no number
      {".a.pdf.tmp--7", 0},      // no process
      {".a.pdf.tmp-4x-7", 0},
      {".a.tmp-42-7.p-f", 0},    // not an extension
      {".tmp-42-7", 0},          // nothing before the marker
      {".a.pdf", 0},
      {".a.pdf.tmp-0-1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::AsideNameOwner(c.name), c.owner) << c.name;
}

// Write and Commit return a false value on success. Keeping an existing file makes the commit
// fail, and "old" stays. In every case the temporary file is gone afterwards.
TEST(AsideFile, CommitsReplaceOrKeepWhatHoldsTheName) {
  testsupport::ScratchFolder scratch;
  const fs::path target = scratch.path() / "out.bin";
  const struct {
    const char* name;
    Placement placement;
    bool existing;
    bool commits;
    const char* after;
  } cases[] = {
      {"new name, keep", Placement::kKeepExisting, false, true, "new"},
      {"new name, replace", Placement::kReplace, false, true, "new"},
      {"taken name, keep", Placement::kKeepExisting, true, false, "old"},
      {"taken name, replace", Placement::kReplace, true, true, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target);
    if (c.existing) std::ofstream(target) << "old";
    std::error_code error;
    AsideFile file = AsideFile::Create(target, c.placement, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(Entries(scratch.path()).size(), c.existing ? 2u : 1u);
    EXPECT_EQ(fs::exists(target), c.existing) << "the final name is untouched until the commit";
    ASSERT_FALSE(file.Write("new"));
    EXPECT_EQ(!file.Commit(), c.commits);
    EXPECT_EQ(testsupport::ReadFileBytes(target), c.after);
    EXPECT_EQ(Entries(scratch.path()), std::set<std::string>{"out.bin"}) << "no temporary file stays";
  }

  // Abandoned, failed and reserved files.
  {
    std::error_code error;
    AsideFile file = AsideFile::Create(target, Placement::kReplace, error);
    ASSERT_FALSE(file.Write("never"));
  }
  EXPECT_EQ(testsupport::ReadFileBytes(target), "new");
  fs::create_directory(scratch.path() / "folder");
  std::error_code error;
  // A folder holds the final name here, so writing works but the commit fails.
  AsideFile onFolder = AsideFile::Create(scratch.path() / "folder", Placement::kReplace, error);
  ASSERT_FALSE(onFolder.Write("x"));
  EXPECT_TRUE(onFolder.Commit());
  AsideFile reserved = AsideFile::Create(target, Placement::kReplace, error);
  // Reserving 1 MiB in advance does not change the result: the committed file holds only the five
  // bytes written.
  reserved.Reserve(1 << 20);
  ASSERT_FALSE(reserved.Write("short"));
  ASSERT_FALSE(reserved.Commit());
  EXPECT_EQ(testsupport::ReadFileBytes(target), "short") << "the reserve is given back";
  EXPECT_EQ(Entries(scratch.path()), (std::set<std::string>{"folder", "out.bin"}));
  EXPECT_FALSE(AsideFile::Create(scratch.path() / "missing" / "x", Placement::kReplace, error).IsOpen());
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

// Only the two regular files that are hidden and named after the ended process are removed: one
// with the extension before the marker and one after. Files owned by this process or by process 1,
// and the non-hidden name, are kept. A folder or link with a stale name is kept too.
TEST(AsideFile, LeftoversOfEndedProcessesAreRemovedAndNothingElse) {
  testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  const std::string ended = std::to_string(EndedProcess());
  const std::string own = std::to_string(::getpid());
  for (const std::string& name : std::vector<std::string>{".a.pdf.tmp-" + ended + "-0", ".b.tmp-" + ended + "-3.pdf",
                                  ".c.tmp-" + own + "-0", ".d.tmp-1-0", "e.tmp-" + ended + "-0", "f.pdf"})
    std::ofstream(folder / name) << "x";
  fs::create_directory(folder / (".g.tmp-" + ended + "-0"));
  fs::create_symlink(folder / "f.pdf", folder / (".h.tmp-" + ended + "-0"));

  EXPECT_EQ(platform::RemoveStaleAsideFiles(folder), 2);
  EXPECT_EQ(Entries(folder),
            (std::set<std::string>{".c.tmp-" + own + "-0", ".d.tmp-1-0", "e.tmp-" + ended + "-0", "f.pdf",
                                   ".g.tmp-" + ended + "-0", ".h.tmp-" + ended + "-0"}));
  // A folder that does not exist counts as holding nothing to remove.
  EXPECT_EQ(platform::RemoveStaleAsideFiles(folder / "missing"), 0);
}

}  // namespace
