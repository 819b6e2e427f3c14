/*
 * Tests how paths the user opens are judged and how folders are searched for mailboxes. The pure
 * helpers decide a mailbox by extension, pull a path from a quoted command line, and choose where
 * the open dialog starts. FolderScanner::ScanFolder walks a scratch folder, optionally
 * recursively, and reports each mailbox to a callback until a stop flag is set. A FolderScanner
 * object runs such scans on threads, reports each end once, and joins ended threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "shell/window/folder_scanner.h"
#include "shell/window/mailbox_path.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The extension alone decides, in any letter case. It must be the last extension: a bare name
// "pst", a folder named ".pst" and "mail.pst.bak" do not count.
TEST(MailboxPathTest, ExtensionDecides) {
  EXPECT_TRUE(IsMailboxPath("/a/b/mail.pst"));
  EXPECT_TRUE(IsMailboxPath("/a/b/Mail.OST"));
  EXPECT_TRUE(IsMailboxPath("x.Pst"));
  EXPECT_FALSE(IsMailboxPath("/a/b/mail.txt"));
  EXPECT_FALSE(IsMailboxPath("/a/pst"));
  EXPECT_FALSE(IsMailboxPath("/a/.pst/file"));
  EXPECT_FALSE(IsMailboxPath("/a/b/mail.pst.bak"));
  EXPECT_FALSE(IsMailboxPath(""));
}

// Only text that starts with a quote gives a path. A lone quote gives an empty path, not nullopt.
TEST(MailboxPathTest, OnlyALeadingQuoteGivesAPath) {
  EXPECT_EQ(QuotedCommandLinePath(L"\"/home/u/a b.ost\""), L"/home/u/a b.ost");
  EXPECT_EQ(QuotedCommandLinePath(L"/home/u/a.ost"), std::nullopt);
  EXPECT_EQ(QuotedCommandLinePath(L""), std::nullopt);
  EXPECT_EQ(QuotedCommandLinePath(L"\""), L"");
}

// The home folder is used when nothing is open, when the mailbox's folder does not exist, or when
// the path names no folder.
TEST(MailboxPathTest, OpenDialogStartsInTheOpenMailboxsFolderElseHome) {
  testsupport::ScratchFolder scratch;
  const fs::path home = "/home/someone";
  const fs::path mailboxes = scratch.path() / "mail";
  fs::create_directories(mailboxes);
  EXPECT_EQ(OpenDialogFolder(mailboxes / "a.pst", home), mailboxes);
  EXPECT_EQ(OpenDialogFolder({}, home), home);  // nothing open
  EXPECT_EQ(OpenDialogFolder(scratch.path() / "gone" / "a.pst", home), home);
  EXPECT_EQ(OpenDialogFolder("a.pst", home), home);  // no folder named
}

class ScanTest : public ::testing::Test {
 protected:
  void Touch(const fs::path& relative) {
    fs::create_directories((scratch_.path() / relative).parent_path());
    std::ofstream(scratch_.path() / relative) << "x";
  }
  // Returns the found paths relative to the scratch folder, so the cases can compare plain names.
  std::set<std::string> Scan(bool recursive) {
    std::atomic<bool> stop{false};
    std::set<std::string> found;
    FolderScanner::ScanFolder(scratch_.path(), recursive, stop, [&](const fs::path& path) {
      found.insert(fs::relative(path, scratch_.path()).string());
    });
    return found;
  }
  testsupport::ScratchFolder scratch_;
};

TEST_F(ScanTest, ClassifiesFoldersMailboxesAndOthers) {
  Touch("a.pst");
  Touch("note.txt");
  EXPECT_EQ(ClassifyOpenPath(scratch_.path()), OpenPathKind::kFolder);
  EXPECT_EQ(ClassifyOpenPath(scratch_.path() / "a.pst"), OpenPathKind::kMailbox);
  // A missing file is classified as a mailbox by its name alone. The empty path falls under
  // kOther.
  EXPECT_EQ(ClassifyOpenPath(scratch_.path() / "missing.ost"), OpenPathKind::kMailbox);
  EXPECT_EQ(ClassifyOpenPath(scratch_.path() / "note.txt"), OpenPathKind::kOther);
  EXPECT_EQ(ClassifyOpenPath(""), OpenPathKind::kOther);
}

TEST_F(ScanTest, FindsMailboxesOnlyAndDescendsWhenAsked) {
  Touch("a.pst");
  Touch("B.OST");
  Touch("note.txt");
  Touch("sub/c.pst");
  // Upper-case extensions are found too, and the subfolder's mailbox appears only when recursive
  // is set.
  EXPECT_EQ(Scan(false), (std::set<std::string>{"a.pst", "B.OST"}));
  EXPECT_EQ(Scan(true), (std::set<std::string>{"a.pst", "B.OST", "sub/c.pst"}));
}

TEST_F(ScanTest, MissingFolderYieldsNothing) {
  std::atomic<bool> stop{false};
  int found = 0;
  // A folder that does not exist yields no callbacks.
  FolderScanner::ScanFolder(scratch_.path() / "missing", true, stop,
                            [&](const fs::path&) { ++found; });
  EXPECT_EQ(found, 0);
}

TEST_F(ScanTest, StopEndsTheScanBeforeItsNextEntry) {
  for (int i = 0; i < 20; ++i) Touch("m" + std::to_string(i) + ".pst");
  std::atomic<bool> stop{false};
  int found = 0;
  FolderScanner::ScanFolder(scratch_.path(), false, stop, [&](const fs::path&) {
    // The flag is checked before each entry, so setting it during the third callback gives exactly
    // three.
    if (++found == 3) stop = true;
  });
  EXPECT_EQ(found, 3);
}

TEST_F(ScanTest, ScannerThreadsReportAndJoin) {
  Touch("a.pst");
  Touch("b.ost");
  std::mutex mutex;
  std::vector<fs::path> found;
  std::atomic<int> finished{0};
  {
    // The test checks only an upper bound on found, but it requires the end callback to have run
    // once by the time the scanner is gone.
    FolderScanner scanner;
    scanner.Start(scratch_.path(), false,
                  [&](const fs::path& path) {
                    std::lock_guard<std::mutex> lock(mutex);
                    found.push_back(path);
                  },
                  [&] { ++finished; });
    // Destroying the scanner waits for its thread.
  }
  EXPECT_EQ(finished.load(), 1);
  EXPECT_LE(found.size(), 2u);
}

TEST_F(ScanTest, EndedScanThreadsAreJoinedWithoutWaitingForTheScannerToGo) {
  Touch("a.pst");
  FolderScanner scanner;
  std::atomic<int> finished{0};
  for (int scan = 0; scan < 3; ++scan) {
    scanner.Start(scratch_.path(), false, [](const fs::path&) {}, [&] { ++finished; });
  }
  // Each loop polls for at most 3000 rounds, so a hung scan fails the test instead of blocking it.
  for (int wait = 0; wait < 3000 && finished.load() < 3; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(finished.load(), 3);
  for (int wait = 0; wait < 3000 && scanner.threadCount() > 0; ++wait) {
    // JoinFinished reaps ended threads while the scanner still exists, which brings threadCount to
    // 0.
    scanner.JoinFinished();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(scanner.threadCount(), 0u);
}

}  // namespace
