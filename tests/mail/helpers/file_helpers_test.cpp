/*
 * Tests the byte-level file helpers inside a fresh scratch folder. Writes and reads must
 * round-trip exact bytes, including empty content. A failed read must leave the caller's buffer as
 * it was. Writing fails when the target is a folder or its parent is a file. CanReadFile accepts
 * empty files and rejects folders, and CopyFileReplace overwrites an existing target.
 */
#include "mail/helpers/file_helpers.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

// Each test gets its own scratch folder, and Path names a file inside it.
class FileHelpers : public ::testing::Test {
 protected:
  fs::path Path(const char* name) const { return scratch_.path() / name; }

  testsupport::ScratchFolder scratch_;
};

TEST_F(FileHelpers, ZeroBytesWriteAnEmptyFileThatReadsBackEmpty) {
  ASSERT_TRUE(WriteFileBytes(Path("empty"), ""));
  EXPECT_EQ(fs::file_size(Path("empty")), 0u);
  // The buffer starts non-empty, so a successful read must replace its contents rather than append
  // to them.
  std::string bytes = "old";
  EXPECT_TRUE(ReadFileBytes(Path("empty"), bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FileHelpers, BytesRoundTripExactlyAndWriteTruncates) {
  std::string binary(200000, '\0');
  // Multiplying by 7, which is coprime to 256, cycles through every byte value, zero included, so
  // any text-mode or NUL-terminated handling would change the bytes.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(WriteFileBytes(Path("data"), "a much longer earlier content"));
  ASSERT_TRUE(WriteFileBytes(Path("data"), binary));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(Path("data"), bytes));
  EXPECT_EQ(bytes, binary);
}

TEST_F(FileHelpers, FailuresLeaveTheOutputAlone) {
  std::ofstream(Path("file")) << "x";
  fs::create_directory(Path("folder"));
  // Both failed reads must leave "kept" untouched.
  std::string bytes = "kept";
  EXPECT_FALSE(ReadFileBytes(Path("missing"), bytes));
  EXPECT_FALSE(ReadFileBytes(Path("folder"), bytes));
  EXPECT_EQ(bytes, "kept");

  EXPECT_FALSE(WriteFileBytes(Path("file") / "child", "x")) << "parent is a file";
  EXPECT_FALSE(WriteFileBytes(Path("folder"), "x")) << "target is a folder";
}

// A zero-byte file still counts as readable; a directory does not.
TEST_F(FileHelpers, CanReadFile) {
  std::ofstream(Path("empty"));
  std::ofstream(Path("text")) << "abc";
  fs::create_directory(Path("folder"));
  EXPECT_TRUE(CanReadFile(Path("empty")));
  EXPECT_TRUE(CanReadFile(Path("text")));
  EXPECT_FALSE(CanReadFile(Path("missing")));
  EXPECT_FALSE(CanReadFile(Path("folder")));
}

TEST_F(FileHelpers, CopyFileReplaceOverwritesTheTarget) {
  ASSERT_TRUE(WriteFileBytes(Path("source"), "new"));
  ASSERT_TRUE(WriteFileBytes(Path("target"), "older and longer"));
  EXPECT_TRUE(CopyFileReplace(Path("source"), Path("target")));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(Path("target"), bytes));
  EXPECT_EQ(bytes, "new");
  // A missing source makes the copy fail.
  EXPECT_FALSE(CopyFileReplace(Path("missing"), Path("target")));
}

}  // namespace
