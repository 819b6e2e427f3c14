// The library's file opened late, after a folder table read from the node database: its
// failure, Close around it, and the checks of the table against the library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "mail/archive/pst_archive.h"
#include "mail/ndb/folder_messages.h"
#include "mail/pff/guarded_pff_calls.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using brantic::PstMessageInfo;

namespace {

class LateLibraryOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mailbox_ = scratch_.path() / "late.pst";
    pstwriter::WriteGeneratedMailbox(mailbox_, {3, 3, 12, 1, 200, false, false});
    ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
    ASSERT_NE(archive_.nodeDatabase, nullptr);
    ASSERT_EQ(archive_.file, nullptr);
  }

  // The last folder with messages.
  int32_t MailFolder() const {
    for (auto i = static_cast<int32_t>(archive_.folders.size()) - 1; i >= 0; --i) {
      if (archive_.folders[i].messageCount > 0) return i;
    }
    return -1;
  }

  testsupport::ScratchRuntimeFolder scratch_;
  fs::path mailbox_;
  PstArchive archive_;
  std::string error_;
};

TEST_F(LateLibraryOpenTest, FailedLateOpenGivesTheOpenTextOnEveryRoadAndIsNotRetried) {
  std::ofstream(mailbox_, std::ios::binary | std::ios::trunc) << "These are plain notes.\n";
  const int32_t folder = MailFolder();
  ASSERT_GE(folder, 0);
  const char* const openText = "Not a valid PST/OST file (invalid format signature).";
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<PstMessageInfo> page;
    int32_t next = -1;
    EXPECT_FALSE(archive_.LoadMessagePage(folder, 0, 100, next, page, error_, true));
    EXPECT_EQ(error_, openText);
    EXPECT_FALSE(archive_.ForEachFolderMessage(folder, {}, {}, error_));
    EXPECT_EQ(error_, openText);
  }
  EXPECT_EQ(archive_.file, nullptr);
  // The table and its counts stay.
  EXPECT_TRUE(archive_.isOpen);
  EXPECT_GT(archive_.GetFolderMessageCount(folder), 0);
  archive_.Close();
  EXPECT_EQ(archive_.nodeDatabase, nullptr);
}

// A message the node database cannot read, in a file the library can no longer open: the
// page skips it and still lists the messages after it.
TEST_F(LateLibraryOpenTest, UnreadableMessageIsSkippedWhenTheLibraryCannotStandIn) {
  int32_t folder = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(archive_.folders.size()); ++i) {
    if (archive_.folders[i].messageCount > archive_.folders[folder].messageCount) folder = i;
  }
  const auto nodes = archive_.nodeDatabase->MessagesByFolder().MessagesOf(archive_.folders[folder].identifier);
  ASSERT_GE(nodes.size(), 3u);
  const std::optional<ndb::BlockEntry> damaged = archive_.nodeDatabase->FindBlock(nodes[1]->dataBid);
  ASSERT_TRUE(damaged.has_value());
  pstwriter::OverwriteMailbox(mailbox_, damaged->offset, damaged->size);
  pstwriter::OverwriteMailbox(mailbox_, 0, 4);  // the library's open now fails

  std::vector<PstMessageInfo> page;
  int32_t next = -1;
  ASSERT_TRUE(archive_.LoadMessagePage(folder, 0, 100, next, page, error_, true)) << error_;
  EXPECT_EQ(next, static_cast<int32_t>(nodes.size()));
  ASSERT_EQ(page.size(), nodes.size() - 1);
  EXPECT_EQ(page[0].identifier, nodes[0]->nid);
  EXPECT_EQ(page[1].identifier, nodes[2]->nid);
  EXPECT_EQ(page[1].messageIndex, 2);
  EXPECT_EQ(archive_.file, nullptr);

  // A page with nothing readable fails with why the library cannot stand in.
  page.clear();
  EXPECT_FALSE(archive_.LoadMessagePage(folder, 1, 1, next, page, error_, true));
  EXPECT_EQ(error_, "Not a valid PST/OST file (invalid format signature).");
  EXPECT_EQ(next, 2);
  EXPECT_TRUE(page.empty());
}

TEST_F(LateLibraryOpenTest, CloseWaitsForALateOpenOrNeedsNone) {
  const int32_t folder = MailFolder();
  // A road holds the mutex through the late open; Close, called meanwhile, waits for it and
  // then frees the library's file.
  std::promise<void> locked;
  std::atomic<bool> roadDone{false};
  std::thread road([&] {
    std::lock_guard<std::mutex> lock(archive_.mutex);
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    LibpffItem* item = nullptr;
    EXPECT_TRUE(archive_.OpenFolderItem(folder, &item));
    EXPECT_NE(archive_.file, nullptr);
    GuardedPffCalls("test").FreeItem(item);
    roadDone = true;
  });
  locked.get_future().wait();
  archive_.Close();
  EXPECT_TRUE(roadDone);
  road.join();
  EXPECT_FALSE(archive_.isOpen);
  EXPECT_EQ(archive_.file, nullptr);
  EXPECT_EQ(archive_.nodeDatabase, nullptr);

  // Opened again and closed before anything needed the library.
  ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
  archive_.Close();
  EXPECT_EQ(archive_.nodeDatabase, nullptr);
  ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
  ASSERT_TRUE(archive_.LoadAllFolderMessages(folder, error_)) << error_;
  EXPECT_EQ(archive_.file, nullptr);  // rows come from the node database
  EXPECT_EQ(archive_.GetFolderMessageIndices(folder).size(),
            static_cast<std::size_t>(archive_.folders[folder].messageCount));
}

TEST_F(LateLibraryOpenTest, LibraryCountWinsWhenTheNodeDatabaseCountDiffers) {
  const int32_t folder = MailFolder();
  ASSERT_GE(folder, 0);
  const int32_t actual = archive_.folders[folder].messageCount;
  ASSERT_GT(actual, 2);
  // As if the node database had miscounted: each road still visits every message.
  for (const int32_t wrong : {1, actual + 5}) {
    archive_.folders[folder].messageCount = wrong;
    int32_t walked = 0;
    const auto countMessage = [&](const PstMessageInfo&) {
      ++walked;
      return brantic::PwxMsgAction::Skip;
    };
    ASSERT_TRUE(archive_.ForEachFolderMessage(folder, countMessage, {}, error_)) << error_;
    EXPECT_EQ(walked, actual) << wrong;
    EXPECT_EQ(archive_.folders[folder].messageCount, actual);
  }
  archive_.folders[folder].messageCount = 1;
  ASSERT_TRUE(archive_.LoadAllFolderMessages(folder, error_)) << error_;
  EXPECT_EQ(archive_.folders[folder].messageCount, actual);
  EXPECT_EQ(archive_.GetFolderMessageIndices(folder).size(), static_cast<std::size_t>(actual));
}

TEST_F(LateLibraryOpenTest, FolderFoundByIdentifierWhenTheLibraryOrdersSiblingsOtherwise) {
  std::vector<PstFolderInfo>& folders = archive_.folders;
  std::size_t first = 0, second = 0;
  for (std::size_t i = 1; i < folders.size() && second == 0; ++i) {
    for (std::size_t j = i + 1; j < folders.size(); ++j) {
      if (folders[j].parentIndex == folders[i].parentIndex) {
        first = i;
        second = j;
        break;
      }
    }
  }
  ASSERT_NE(second, 0u) << "no two sibling folders";
  std::swap(folders[first].ordinal, folders[second].ordinal);
  for (const std::size_t index : {first, second}) {
    std::lock_guard<std::mutex> lock(archive_.mutex);
    LibpffItem* item = nullptr;
    ASSERT_TRUE(archive_.OpenFolderItem(static_cast<int32_t>(index), &item));
    GuardedPffCalls calls("test");
    EXPECT_EQ(calls.GetIdentifier(item), folders[index].identifier);
    calls.FreeItem(item);
  }
}

}  // namespace
