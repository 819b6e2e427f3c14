// A folder tree the library reads only in part: what is missing is logged and counted, and
// a root whose sub-folders cannot be counted gives way to the library's item tree.
#include <gtest/gtest.h>

#include "mail/archive/pst_archive.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/pst_log_capture.h"

using testsupport::AddFolder;
using testsupport::MakeAttachment;
using testsupport::MakeMail;

namespace {

class FolderTreeDamageTest : public testsupport::FakeArchiveFixture {
 protected:
  // Root (with a message), Inbox (with a message and an attachment) and Below under it.
  void BuildTree() {
    mailbox_.folders[0].identifier = 0x122;
    mailbox_.folders[0].messages = {MakeMail("in the root")};
    inbox_ = AddFolder(mailbox_, 0, "Inbox", 0x8022);
    mailbox_.folders[inbox_].messages = {MakeMail("in the inbox", 0, {MakeAttachment("a.txt", "bytes")})};
    AddFolder(mailbox_, inbox_, "Below", 0x8042);
  }

  // The attachment data of a walk over the folder.
  std::vector<std::string> AttachmentData(int32_t folder) {
    std::vector<std::string> data;
    EXPECT_TRUE(archive_.ForEachFolderMessage(
        folder, [](const brantic::PstMessageInfo&) { return brantic::PwxMsgAction::Process; },
        [&](const brantic::PwxAttachment& attachment) { data.push_back(attachment.data); }, error_))
        << error_;
    return data;
  }

  testsupport::PstLogCapture log_;
  int inbox_ = 0;
};

TEST_F(FolderTreeDamageTest, AnUnreadableSubFolderCountIsLoggedAndCountedAsDamage) {
  BuildTree();
  mailbox_.folders[inbox_].subFolderCountFails = true;
  ASSERT_TRUE(Open()) << error_;

  ASSERT_EQ(archive_.folders.size(), 2u);
  EXPECT_EQ(archive_.folders[0].failedSubFolders, 0);
  EXPECT_EQ(archive_.folders[1].failedSubFolders, 1);
  EXPECT_FALSE(archive_.IsLibraryFaulted());
  EXPECT_EQ(log_.SinkTextsTagged("tree"), std::vector<std::string>{
                             "folder_index=1 nid=0x00008022 - sub-folder count unreadable, the "
                             "folders below it are missing"});
  // The folder's own messages are still read.
  EXPECT_EQ(archive_.GetFolderMessageCount(1), 1);
}

TEST_F(FolderTreeDamageTest, ARootWithAnUnreadableSubFolderCountIsWalkedThroughTheItemTree) {
  BuildTree();
  mailbox_.folders[0].subFolderCountFails = true;
  ASSERT_TRUE(Open()) << error_;

  ASSERT_EQ(archive_.folders.size(), 3u);
  EXPECT_EQ(archive_.folders[1].path, L"(folder)\\Inbox");
  EXPECT_EQ(archive_.folders[2].path, L"(folder)\\Inbox\\Below");
  EXPECT_EQ(archive_.folders[0].failedSubFolders, 0);
  EXPECT_EQ(log_.SinkTextsTagged("tree"), std::vector<std::string>{
                             "folder_index=0 nid=0x00000122 - sub-folder count unreadable, 1 "
                             "sub-folders taken from the item tree"});
  // The folders are found again by their identifiers: the library does not list them.
  EXPECT_EQ(AttachmentData(1), std::vector<std::string>{"bytes"});
  EXPECT_EQ(archive_.GetFolderMessageCount(2), 0);
  EXPECT_EQ(archive_.GetFolderMessageCount(0), 1);
}

TEST_F(FolderTreeDamageTest, WithoutAnItemTreeTheRootsSubtreeIsMissing) {
  BuildTree();
  mailbox_.folders[0].subFolderCountFails = true;
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_file_get_root_item = nullptr; })) << error_;
  ASSERT_EQ(archive_.folders.size(), 1u);
  EXPECT_EQ(archive_.folders[0].failedSubFolders, 1);
  EXPECT_EQ(log_.SinkTextsTagged("tree"), std::vector<std::string>{
                             "folder_index=0 nid=0x00000122 - sub-folder count unreadable, the "
                             "folders below it are missing"});
}

TEST_F(FolderTreeDamageTest, AReadableTreeLogsNothing) {
  AddFolder(mailbox_, 0, "Inbox", 0x8022);
  ASSERT_TRUE(Open()) << error_;
  EXPECT_EQ(archive_.folders.size(), 2u);
  EXPECT_EQ(archive_.folders[0].failedSubFolders, 0);
  EXPECT_TRUE(log_.SinkTextsTagged("tree").empty());
}

}  // namespace
