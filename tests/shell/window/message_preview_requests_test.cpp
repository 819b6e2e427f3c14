// Preview requests against a scripted page writer: only the newest page is shown, at most
// one page is written at a time, and every folder but the shown one is deleted.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "shell/window/message_preview_requests.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

brantic::PstMessageInfo Row(int32_t index, std::string subject = "ok") {
  brantic::PstMessageInfo row;
  row.messageIndex = index;
  row.subject = std::move(subject);
  return row;
}

// The window around the requests: a page writer that can be held at a gate, the posted
// results queue, the page shown and the folders on disk.
class PreviewHarness {
 public:
  explicit PreviewHarness(bool canShow = true) : canShow_(canShow) {}

  MessagePreviewRequests Make() {
    return MessagePreviewRequests(
        [this](const brantic::PstMessageInfo& row, fs::path& page, fs::path& folder) {
          return Write(row, page, folder);
        },
        [this](MessagePreviewResult result) {
          std::lock_guard<std::mutex> lock(mutex_);
          posted_.push_back(std::move(result));
          changed_.notify_all();
        },
        [this](const fs::path& page) {
          if (canShow_) shownPage = page;
          return canShow_;
        },
        [](const fs::path& folder) { fs::remove_all(folder); });
  }

  void Hold() { held_ = true; }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits for the next posted result and hands it to the requests, as the window does.
  void DeliverNext(MessagePreviewRequests& requests) {
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !posted_.empty(); }));
    MessagePreviewResult result = std::move(posted_.front());
    posted_.pop_front();
    lock.unlock();
    requests.OnResult(std::move(result));
  }
  // One request whose result the window handles before anything else happens.
  void RequestAndDeliver(MessagePreviewRequests& requests, const brantic::PstMessageInfo& row) {
    requests.Request(row);
    DeliverNext(requests);
  }
  std::size_t FoldersOnDisk() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(root_.path()), fs::directory_iterator()));
  }
  int writes() const { return writes_; }

  fs::path shownPage;

 private:
  bool Write(const brantic::PstMessageInfo& row, fs::path& page, fs::path& folder) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !held_; });
    }
    ++writes_;
    folder = root_.path() / ("preview-" + std::to_string(writes_));
    fs::create_directories(folder);
    if (row.subject == "fail") return false;
    page = folder / "preview.html";
    std::ofstream(page) << row.messageIndex;
    return true;
  }

  testsupport::ScratchFolder root_;
  bool canShow_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  std::atomic<int> writes_{0};
  std::deque<MessagePreviewResult> posted_;
};

std::string PageText(const fs::path& page) {
  std::ifstream in(page);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MessagePreviewRequests, QuickSelectionsShowOnlyTheLast) {
  PreviewHarness window;
  MessagePreviewRequests requests = window.Make();
  window.Hold();
  for (int32_t i = 1; i <= 5; ++i) requests.Request(Row(i));
  EXPECT_TRUE(requests.HasPending());
  window.Release();
  window.DeliverNext(requests);  // row 1: stale, its folder goes; row 5 starts
  EXPECT_TRUE(window.shownPage.empty());
  window.DeliverNext(requests);
  EXPECT_EQ(window.writes(), 2);
  EXPECT_EQ(PageText(window.shownPage), "5");
  EXPECT_EQ(window.FoldersOnDisk(), 1u);
  EXPECT_EQ(requests.shownFolder(), window.shownPage.parent_path());

  // The next shown page replaces the folder of the one before.
  window.RequestAndDeliver(requests, Row(6));
  EXPECT_EQ(PageText(window.shownPage), "6");
  EXPECT_EQ(window.FoldersOnDisk(), 1u);
}

TEST(MessagePreviewRequests, StopMakesTheRunningResultStale) {
  PreviewHarness window;
  MessagePreviewRequests requests = window.Make();
  requests.Request(Row(1));
  requests.Request(Row(2));  // waits
  requests.Stop();           // another mailbox opens
  EXPECT_FALSE(requests.HasThread());
  EXPECT_FALSE(requests.HasPending());
  window.DeliverNext(requests);
  EXPECT_TRUE(window.shownPage.empty());
  EXPECT_EQ(window.writes(), 1);
  EXPECT_EQ(window.FoldersOnDisk(), 0u);
}

TEST(MessagePreviewRequests, FailedOrUnshowablePagesLeaveNoFolder) {
  PreviewHarness window;
  MessagePreviewRequests requests = window.Make();
  window.RequestAndDeliver(requests, Row(1));
  ASSERT_FALSE(window.shownPage.empty());
  window.RequestAndDeliver(requests, Row(2, "fail"));
  // The previous message's page does not stay under the selected one: the view is blank.
  EXPECT_TRUE(window.shownPage.empty());
  EXPECT_TRUE(requests.shownFolder().empty());
  EXPECT_EQ(window.FoldersOnDisk(), 0u);

  PreviewHarness noHost(false);
  {
    MessagePreviewRequests withoutHost = noHost.Make();
    noHost.RequestAndDeliver(withoutHost, Row(3));
    EXPECT_TRUE(withoutHost.shownFolder().empty());
    EXPECT_EQ(noHost.FoldersOnDisk(), 0u);
  }
}

TEST(MessagePreviewRequests, CancelDoesNotWaitForAWriterHeldUp) {
  PreviewHarness window;
  MessagePreviewRequests requests = window.Make();
  window.Hold();  // the page writer waits, as behind an export holding the archive
  requests.Request(Row(1));
  requests.Request(Row(2));
  requests.Cancel();
  EXPECT_TRUE(requests.HasThread());
  EXPECT_FALSE(requests.HasPending());
  window.Release();
  window.DeliverNext(requests);
  EXPECT_TRUE(window.shownPage.empty());
  EXPECT_EQ(window.writes(), 1);
  EXPECT_EQ(window.FoldersOnDisk(), 0u);
}

TEST(MessagePreviewRequests, DestroyedRequestsLeaveNoFolderBehind) {
  PreviewHarness window;
  {
    MessagePreviewRequests requests = window.Make();
    window.RequestAndDeliver(requests, Row(1));
    requests.Request(Row(2));  // written, posted, never handled: the window closed
    requests.Stop();
    EXPECT_EQ(window.FoldersOnDisk(), 2u);
  }
  EXPECT_EQ(window.FoldersOnDisk(), 0u);
}

}  // namespace
