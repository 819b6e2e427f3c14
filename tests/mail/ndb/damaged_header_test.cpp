// A mailbox whose header fails its checksum: opened on what can be read, with the damage
// said, or refused as a damaged header when nothing can be read; the same on both roads.
#include <gtest/gtest.h>

#include <fstream>

#include "mail/archive/pst_archive.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReservedHeaderByte = 16;  // dwReserved1, covered by both header CRCs
constexpr std::size_t kCryptMethodByte = 513;

void OverwriteByte(const fs::path& file, std::size_t offset, char value) {
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  stream.seekp(static_cast<std::streamoff>(offset));
  stream.put(value);
}

class DamagedHeaderTest : public ::testing::Test {
 protected:
  DamagedHeaderTest() {
    pstwriter::MailFolder top;
    top.folders.resize(1);
    top.folders[0].name = "Inbox";
    top.folders[0].messages.resize(2);
    top.folders[0].messages[0].subject = "first";
    top.folders[0].messages[1].subject = "second";
    pstwriter::WriteMailboxFile(mailbox_, top, pstwriter::StoreKeyFromSeed(8));
  }

  testsupport::ScratchRuntimeFolder runtime_;
  fs::path mailbox_ = runtime_.path() / "mailbox.pst";
};

TEST_F(DamagedHeaderTest, AnIntactHeaderPasses) {
  EXPECT_FALSE(FileHeaderFailsChecksum(mailbox_));
  PstArchive archive;
  std::string error;
  ASSERT_TRUE(archive.Open(mailbox_, error, true)) << error;
  EXPECT_FALSE(archive.headerDamaged);
}

TEST_F(DamagedHeaderTest, ReadableContentsOpenWithTheDamageSaid) {
  OverwriteByte(mailbox_, kReservedHeaderByte, '\x5A');
  EXPECT_TRUE(FileHeaderFailsChecksum(mailbox_));
  PstArchive archive;
  std::string error;
  ASSERT_TRUE(archive.Open(mailbox_, error, true)) << error;
  EXPECT_TRUE(archive.headerDamaged);
  bool inbox = false;
  for (const PstFolderInfo& folder : archive.folders) inbox = inbox || (folder.name == L"Inbox" && folder.messageCount == 2);
  EXPECT_TRUE(inbox);
  // The library's own road refuses the header and says why.
  PstArchive eager;
  EXPECT_FALSE(eager.Open(mailbox_, error, false));
  EXPECT_EQ(error, kDamagedFileHeaderText);
}

TEST_F(DamagedHeaderTest, NothingReadableIsADamagedHeaderOnBothRoads) {
  // A wrong block encoding: the trees read, no folder name does.
  OverwriteByte(mailbox_, kCryptMethodByte, '\x01');
  for (const bool lazy : {true, false}) {
    PstArchive archive;
    std::string error;
    EXPECT_FALSE(archive.Open(mailbox_, error, lazy)) << lazy;
    EXPECT_EQ(error, kDamagedFileHeaderText) << lazy;
    EXPECT_FALSE(archive.isOpen);
  }
}

}  // namespace
