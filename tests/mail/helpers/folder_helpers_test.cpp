/*
 * Tests DeleteDirectoryTree on the three-level tree that MakeTree builds. The whole tree must go,
 * even when the path carries trailing slashes. A missing or empty path must do nothing. Symbolic
 * links, whether inside the tree or given as the tree itself, are removed without deleting what
 * they point to. A plain file passed as the tree must stay.
 */
#include "mail/helpers/folder_helpers.h"

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

class FolderHelpers : public ::testing::Test {
 protected:
  // tree/{a.txt, sub/{b.txt, deeper/c.txt}}
  fs::path MakeTree() {
    const fs::path tree = scratch_.path() / "tree";
    fs::create_directories(tree / "sub" / "deeper");
    std::ofstream(tree / "a.txt") << "a";
    std::ofstream(tree / "sub" / "b.txt") << "b";
    std::ofstream(tree / "sub" / "deeper" / "c.txt") << "c";
    return tree;
  }

  testsupport::ScratchFolder scratch_;
};

TEST_F(FolderHelpers, DeletesTheWholeTreeAlsoWithTrailingSlashes) {
  DeleteDirectoryTree(MakeTree());
  EXPECT_FALSE(fs::exists(scratch_.path() / "tree"));

  // The path is passed with "//" appended to its native string, so the helper itself must cope
  // with the trailing separators.
  DeleteDirectoryTree(MakeTree().native() + "//");
  EXPECT_FALSE(fs::exists(scratch_.path() / "tree"));
}

TEST_F(FolderHelpers, MissingOrEmptyPathDoesNothing) {
  DeleteDirectoryTree(scratch_.path() / "missing");
  DeleteDirectoryTree(fs::path());
  EXPECT_TRUE(fs::exists(scratch_.path()));
}

TEST_F(FolderHelpers, LinksInsideTheTreeAreRemovedNotFollowed) {
  const fs::path outside = scratch_.path() / "outside";
  fs::create_directories(outside / "kept");
  std::ofstream(outside / "kept.txt") << "kept";
  const fs::path tree = MakeTree();
  // One link points to a folder and one to a file, both outside the tree. Deleting the tree must
  // remove the links while their targets under outside survive.
  fs::create_directory_symlink(outside, tree / "sub" / "folder-link");
  fs::create_symlink(outside / "kept.txt", tree / "file-link");

  DeleteDirectoryTree(tree);

  // symlink_status does not follow links, so a link left at tree would still count as present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::exists(outside / "kept"));
  EXPECT_TRUE(fs::exists(outside / "kept.txt"));
}

TEST_F(FolderHelpers, ALinkGivenAsTheTreeIsRemovedNotFollowed) {
  const fs::path outside = MakeTree();
  const fs::path link = scratch_.path() / "link";
  fs::create_directory_symlink(outside, link);

  // The trailing slash would make path resolution follow the link into its target; the target tree
  // must still be untouched afterwards.
  DeleteDirectoryTree(link.native() + "/");

  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(outside / "sub" / "deeper" / "c.txt"));
}

TEST_F(FolderHelpers, AFileGivenAsTheTreeStays) {
  const fs::path file = scratch_.path() / "file";
  std::ofstream(file) << "x";
  DeleteDirectoryTree(file);
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
