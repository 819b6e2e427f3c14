// A folder tree the library reads only in part: what is missing is logged and counted.
#include <gtest/gtest.h>

#include "mail/archive/pst_archive.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/pst_log_capture.h"

using testsupport::AddFolder;
using testsupport::MakeMail;

namespace {

class FolderTreeDamageTest : public testsupport::FakeArchiveFixture {
 protected:
  testsupport::PstLogCapture log_;
};

TEST_F(FolderTreeDamageTest, AnUnreadableSubFolderCountIsLoggedAndCountedAsDamage) {
  mailbox_.folders[0].identifier = 0x122;
  mailbox_.folders[0].messages = {MakeMail("in the root")};
  const int inbox = AddFolder(mailbox_, 0, "Inbox", 0x8022);
  AddFolder(mailbox_, inbox, "Below", 0x8042);
  mailbox_.folders[0].subFolderCountFails = true;
  ASSERT_TRUE(Open()) << error_;

  ASSERT_EQ(archive_.folders.size(), 1u);
  EXPECT_EQ(archive_.folders[0].failedSubFolders, 1);
  EXPECT_FALSE(archive_.IsLibraryFaulted());
  EXPECT_EQ(log_.LinesTagged("tree"), std::vector<std::string>{
                             "folder_index=0 nid=0x00000122 - sub-folder count unreadable, the "
                             "folders below it are missing"});
  // The root's own messages are still read.
  EXPECT_EQ(archive_.GetFolderMessageCount(0), 1);
}

TEST_F(FolderTreeDamageTest, AReadableTreeLogsNothing) {
  AddFolder(mailbox_, 0, "Inbox", 0x8022);
  ASSERT_TRUE(Open()) << error_;
  EXPECT_EQ(archive_.folders.size(), 2u);
  EXPECT_EQ(archive_.folders[0].failedSubFolders, 0);
  EXPECT_TRUE(log_.LinesTagged("tree").empty());
}

}  // namespace
