// The page loader's runs over a scripted folder, and the window's side of paging: stale
// pages, merging into the message cache, and never waiting for a busy archive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "shell/window/message_page_loader.h"
#include "shell/window/message_paging.h"

namespace {

using brantic::PstMessageInfo;
using namespace std::chrono_literals;

// A folder of itemCount items; items for which isMail answers false are not e-mail.
class ScriptedFolder : public MessagePageSource {
 public:
  // Takes the folder's item count and a predicate that decides, by item index, whether an item is
  // e-mail. Every folder index reports this same count.
  ScriptedFolder(int32_t itemCount, std::function<bool(int32_t)> isMail)
      : itemCount_(itemCount), isMail_(std::move(isMail)) {}
  int32_t FolderMessageCount(int32_t) override { return itemCount_; }
  // Reads at most maximum items from start, and appends a row only for mail items. It leaves next
  // at the first item it did not read, so skipped items still use up the page. For example, with
  // 300 items where only even ones are mail, start 0 and maximum 100, it gives next = 100 and 50
  // rows.
  void LoadPage(int32_t folderIndex, int32_t start, int32_t maximum, int32_t& next,
                std::vector<PstMessageInfo>& rows) override {
    // The delay applies even when stalled, so a run can be caught while it is still going.
    std::this_thread::sleep_for(pageDelay);
    next = start;
    // A stalled page returns next == start with no rows: a page that makes no progress.
    if (stalled) return;
    for (; next < itemCount_ && next - start < maximum; ++next) {
      if (!isMail_(next)) continue;
      PstMessageInfo row;
      row.folderIndex = folderIndex;
      row.messageIndex = next;
      rows.push_back(row);
    }
  }
  // A per-page delay that the cancelling test sets so a run lasts long enough to stop.
  std::chrono::milliseconds pageDelay{0};
  // When set, every page makes no progress.
  bool stalled = false;

 private:
  int32_t itemCount_;
  std::function<bool(int32_t)> isMail_;
};

bool AllMail(int32_t) { return true; }

// What one loader run posted.
struct RunLog {
  std::vector<MessagePage> pages;
  std::vector<int32_t> doneGenerations;
};

// Runs the loader once over folder 0 and returns everything it posted. A Start that is refused
// fails the test.
RunLog RunOnce(MessagePageSource& source, int32_t generation, int32_t start,
              int32_t rowGoal = MessagePageLoader::kPageItems) {
  MessagePageLoader loader(source);
  RunLog log;
  std::mutex mutex;
  EXPECT_TRUE(loader.Start(
      generation, 0, start,
      [&](MessagePage page) {
        // The mutex keeps the two callbacks from touching the log at the same moment.
        std::lock_guard<std::mutex> lock(mutex);
        log.pages.push_back(std::move(page));
      },
      [&](int32_t done) {
        std::lock_guard<std::mutex> lock(mutex);
        log.doneGenerations.push_back(done);
      },
      rowGoal));
  // Join comes before returning so the run is over: the log is complete and the lambdas no longer
  // use the locals they capture.
  loader.Join();
  return log;
}

// Page shapes of a run: {next, row count} per page.
std::vector<std::pair<int32_t, std::size_t>> Shapes(const RunLog& log) {
  std::vector<std::pair<int32_t, std::size_t>> shapes;
  // Keeps only nextIndex and row count, which is all the cases compare.
  for (const MessagePage& page : log.pages) shapes.emplace_back(page.nextIndex, page.rows.size());
  return shapes;
}

using PageShape = std::vector<std::pair<int32_t, std::size_t>>;

TEST(MessagePageLoader, RunsOverFolders) {
  struct Case {
    const char* name;
    int32_t items;
    std::function<bool(int32_t)> isMail;
    int32_t start;
    PageShape pages;
    int32_t rowGoal = MessagePageLoader::kPageItems;
  };
  // Used as the row goal, this makes the run read to the folder's end in 2000-item pages. For
  // example, from 100 in 4500 items the pages end at 2100, 4100 and 4500, then a closing page
  // follows.
  constexpr int32_t kToEnd = MessagePageLoader::kToFolderEnd;
  const auto everyOther = [](int32_t i) { return i % 2 == 0; };
  // A run stops once it has rowGoal rows or reaches the end. For "last of 250", reading items 200
  // to 249 gives {250, 50}, and reaching the end adds the closing page {250, 0}. For "half mail",
  // two 100-item pages give 50 rows each, so the goal of 100 is met at 200 with no closing page.
  const Case cases[] = {
      {"empty folder: one closing page", 0, AllMail, 0, {{0, 0}}},
      {"first of 250", 250, AllMail, 0, {{100, 100}}},
      {"second of 250", 250, AllMail, 100, {{200, 100}}},
      {"last of 250, then the closing page", 250, AllMail, 200, {{250, 50}, {250, 0}}},
      {"half mail: pages until 100 rows", 300, everyOther, 0, {{100, 50}, {200, 50}}},
      {"no mail at all: reads to the end", 250, [](int32_t) { return false; }, 0,
       {{100, 0}, {200, 0}, {250, 0}, {250, 0}}},
      {"to the end: large pages, then the closing page", 4500, AllMail, 100,
       {{2100, 2000}, {4100, 2000}, {4500, 400}, {4500, 0}}, kToEnd},
      {"to the end of a read folder: the closing page alone", 250, AllMail, 250, {{250, 0}},
       kToEnd},
  };
  for (const Case& c : cases) {
    ScriptedFolder folder(c.items, c.isMail);
    // Generation 7 must come back unchanged on every page and in the single done report.
    const RunLog log = RunOnce(folder, 7, c.start, c.rowGoal);
    EXPECT_EQ(Shapes(log), c.pages) << c.name;
    EXPECT_EQ(log.doneGenerations, std::vector<int32_t>{7}) << c.name;
    for (const MessagePage& page : log.pages) {
      EXPECT_EQ(page.generation, 7);
      EXPECT_EQ(page.folderIndex, 0);
    }
  }
}

// A page without progress ends the run without posting it and without a closing page, but done is
// still reported once.
TEST(MessagePageLoader, PageWithoutProgressEndsTheRunWithoutClosingPage) {
  ScriptedFolder folder(250, AllMail);
  folder.stalled = true;
  const RunLog log = RunOnce(folder, 3, 0);
  EXPECT_TRUE(log.pages.empty());
  EXPECT_EQ(log.doneGenerations, std::vector<int32_t>{3});
}

TEST(MessagePageLoader, StopCancelsARunningRunWithoutClosingPage) {
  // 100 million non-mail items at 2 ms a page would take far longer than the test, so the run only
  // ends by Stop.
  ScriptedFolder folder(100'000'000, [](int32_t) { return false; });
  folder.pageDelay = 2ms;
  MessagePageLoader loader(folder);
  std::atomic<int> pages{0};
  std::atomic<bool> closingPosted{false};
  std::atomic<int> done{0};
  ASSERT_TRUE(loader.Start(
      1, 0, 0,
      [&](MessagePage page) {
        // Only a closing page would carry the folder's end as nextIndex.
        if (page.nextIndex >= 100'000'000) closingPosted = true;
        ++pages;
      },
      [&](int32_t) { ++done; }));
  while (pages.load() < 3) std::this_thread::sleep_for(1ms);
  // The second Start is refused while a run is going, so its null callbacks are never called.
  EXPECT_FALSE(loader.Start(2, 0, 0, nullptr, nullptr));  // one run at a time
  // Stop ends the run and joins its thread. The done callback still fires exactly once for the
  // cancelled run.
  loader.Stop();
  EXPECT_FALSE(loader.HasThread());
  EXPECT_FALSE(closingPosted.load());
  EXPECT_EQ(done.load(), 1);
}

// An archive without a mailbox whose folder 0 holds count messages.
void AddFolder(PstArchive& archive, int32_t count) {
  PstFolderInfo folder;
  folder.index = static_cast<int32_t>(archive.folders.size());
  folder.messageCount = count;
  archive.folders.push_back(folder);
}

// An export's thread holding the archive's lock until released.
class ArchiveHeldByExport {
 public:
  // The constructor does not return until the thread holds the PriorityLock. The local promise
  // held is touched only before that wait ends.
  explicit ArchiveHeldByExport(PstArchive& archive) {
    std::promise<void> held;
    thread_ = std::thread([&archive, &held, this] {
      PstArchive::PriorityLock lock(archive);
      held.set_value();
      release_.get_future().wait();
    });
    held.get_future().wait();
  }
  // Releasing in the destructor lets the thread end even when an assertion leaves the test early.
  ~ArchiveHeldByExport() { Release(); }
  void Release() {
    // The joinable check makes a second Release do nothing, so the promise is never set twice.
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> release_;
  std::thread thread_;
};

// Adapts the archive's TryAppendMessagePage to the callback MergeWaiting takes, passing on its
// result.
MessagePaging::TryAppend AppendTo(PstArchive& archive) {
  return [&archive](MessagePage& page) {
    return archive.TryAppendMessagePage(page.folderIndex, page.rows, page.nextIndex);
  };
}

// The first run's pages arrive after the load was stopped and the folder changed. Its generation
// is no longer current, so they are dropped and FinishLoad(first) returns false.
TEST(MessagePaging, StalePagesNeverReachTheCache) {
  PstArchive archive;
  AddFolder(archive, 250);
  AddFolder(archive, 10);
  ScriptedFolder source(250, AllMail);
  MessagePaging paging;
  paging.SetCurrentFolder(0);
  const int32_t first = paging.BeginLoad();
  RunLog late = RunOnce(source, first, 0);
  // The user picks another folder while the page is on its way.
  EXPECT_TRUE(paging.StopLoad());
  paging.SetCurrentFolder(1);
  for (MessagePage& page : late.pages) paging.Receive(std::move(page));
  EXPECT_FALSE(paging.FinishLoad(first));
  // A page of the current generation but of another folder is dropped too.
  const int32_t second = paging.BeginLoad();
  // A page is given as generation, folder, nextIndex and rows. Folder 0 is not the current folder
  // 1, so this page is dropped even though its generation is current.
  paging.Receive(MessagePage{second, 0, 100, std::vector<PstMessageInfo>(3)});
  int merged = 0;
  paging.MergeWaiting(AppendTo(archive), [&](const MessagePage&, int32_t, std::size_t) { ++merged; });
  EXPECT_EQ(merged, 0);
  EXPECT_TRUE(archive.messages.empty());
  EXPECT_EQ(archive.GetLoadedMessageCount(0), 0);
  // The load stays on until FinishLoad is given its own generation.
  EXPECT_TRUE(paging.loading());
  EXPECT_TRUE(paging.FinishLoad(second));
  EXPECT_FALSE(paging.loading());
  EXPECT_FALSE(paging.StopLoad());  // nothing was running
}

// The window's loop over three runs of a 250-message folder: the cache ends up with every
// row once, in folder order, and the folder complete.
TEST(MessagePaging, ThreeRunsFillAFolderOf250) {
  PstArchive archive;
  AddFolder(archive, 250);
  ScriptedFolder source(250, AllMail);
  MessagePaging paging;
  paging.SetCurrentFolder(0);
  std::vector<int32_t> shown;
  int runs = 0;
  // Each run starts at the cache's loaded count: 0, then 100, then 200. The third run reaches the
  // end, and its closing page completes the folder. The ASSERT_LT stops an endless loop.
  while (!archive.IsFolderFullyLoaded(0)) {
    ASSERT_LT(++runs, 4);
    const int32_t generation = paging.BeginLoad();
    RunLog log = RunOnce(source, generation, archive.GetLoadedMessageCount(0));
    for (MessagePage& page : log.pages) paging.Receive(std::move(page));
    // base is the cache index of the page's first row, so shown collects base through base +
    // rowCount − 1.
    paging.MergeWaiting(AppendTo(archive), [&](const MessagePage&, int32_t base, std::size_t rowCount) {
      for (std::size_t i = 0; i < rowCount; ++i) shown.push_back(base + int32_t(i));
    });
    // The run's single done report carries the generation to finish.
    EXPECT_TRUE(paging.FinishLoad(log.doneGenerations.at(0)));
  }
  EXPECT_EQ(runs, 3);
  ASSERT_EQ(archive.messages.size(), 250u);
  ASSERT_EQ(shown.size(), 250u);
  for (int32_t i = 0; i < 250; ++i) {
    EXPECT_EQ(archive.messages[std::size_t(i)].messageIndex, i);
    EXPECT_EQ(shown[std::size_t(i)], i);
  }
  EXPECT_EQ(archive.GetFolderMessageIndices(0).size(), 250u);
}

TEST(MessagePaging, EmptyFolderBecomesComplete) {
  PstArchive archive;
  AddFolder(archive, 0);
  ScriptedFolder source(0, AllMail);
  MessagePaging paging;
  paging.SetCurrentFolder(0);
  // The empty folder's only page is the closing page {0, 0}, and merging it alone marks the folder
  // complete.
  RunLog log = RunOnce(source, paging.BeginLoad(), 0);
  for (MessagePage& page : log.pages) paging.Receive(std::move(page));
  paging.MergeWaiting(AppendTo(archive), [](const MessagePage&, int32_t, std::size_t) {});
  EXPECT_TRUE(archive.IsFolderFullyLoaded(0));
  EXPECT_TRUE(archive.messages.empty());
}

// While an export or a preview holds the archive, arriving pages wait in the window's
// queue; the window's thread returns at once and merges them, in order, once it is free.
TEST(MessagePaging, PagesWaitWhileTheArchiveIsHeld) {
  PstArchive archive;
  AddFolder(archive, 5);
  MessagePaging paging;
  paging.SetCurrentFolder(0);
  const int32_t generation = paging.BeginLoad();
  // Two pages are queued: the first ends at 2 with 2 rows, the second ends at 5 with 3 rows.
  paging.Receive(MessagePage{generation, 0, 2, std::vector<PstMessageInfo>(2)});
  paging.Receive(MessagePage{generation, 0, 5, std::vector<PstMessageInfo>(3)});

  ArchiveHeldByExport exportThread(archive);
  std::vector<std::pair<int32_t, int32_t>> merged;  // next, base
  const auto onMerged = [&](const MessagePage& page, int32_t base, std::size_t) {
    merged.emplace_back(page.nextIndex, base);
  };
  // The merge runs on another thread. If it blocked on the held lock, the 5-second wait_for would
  // time out.
  auto attempt = std::async(std::launch::async, [&] {
    paging.MergeWaiting(AppendTo(archive), onMerged);
  });
  const bool returned = attempt.wait_for(5s) == std::future_status::ready;
  // Release comes before the assertion so the async task can finish. Otherwise the future's wait
  // and destruction would block forever.
  exportThread.Release();
  attempt.wait();
  ASSERT_TRUE(returned) << "the window's thread waited for the archive";
  EXPECT_TRUE(merged.empty());
  EXPECT_TRUE(paging.HasWaitingPages());
  EXPECT_TRUE(archive.messages.empty());

  paging.MergeWaiting(AppendTo(archive), onMerged);
  // The bases are 0 and 2 because the second page's rows follow the first page's two rows in the
  // cache.
  EXPECT_EQ(merged, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {5, 2}}));
  EXPECT_FALSE(paging.HasWaitingPages());
  EXPECT_TRUE(archive.IsFolderFullyLoaded(0));
}

// A folder switch while an export holds the archive: the run held up in front of the lock is
// given up without waiting, a new run can start, and both end once the archive is free.
TEST(MessagePageLoader, AbandonDoesNotWaitForARunHeldUpByTheArchive) {
  PstArchive archive;
  AddFolder(archive, 5);
  // ArchivePageSource reads the real archive, so run 1 stalls behind the export's lock.
  ArchivePageSource source(archive);
  MessagePageLoader loader(source);
  std::atomic<int> done{0};
  const auto onPage = [](MessagePage) {};
  const auto onDone = [&](int32_t) { ++done; };

  ArchiveHeldByExport exportThread(archive);
  ASSERT_TRUE(loader.Start(1, 0, 0, onPage, onDone));
  auto switchFolder = std::async(std::launch::async, [&] {
    // Abandon gives up run 1 without waiting for it, which lets Start(2) succeed while run 1 is
    // still blocked.
    loader.Abandon();
    return loader.Start(2, 0, 0, onPage, onDone);
  });
  const bool returned = switchFolder.wait_for(5s) == std::future_status::ready;
  exportThread.Release();
  ASSERT_TRUE(returned) << "the window's thread waited for the archive";
  EXPECT_TRUE(switchFolder.get());
  // Both runs end once the archive is free, each reporting done once, and Stop leaves no thread.
  loader.Stop();
  EXPECT_EQ(done.load(), 2);
  EXPECT_FALSE(loader.HasThread());
}

TEST(MessagePaging, NextPageWantedNearTheEnd) {
  struct Case {
    long top, perPage, count;
    bool wanted;
  };
  // With 20 rows per page in 100, the cases at top 59 and 60 mark the boundary. An empty list with
  // no rows per page wants a page.
  const Case cases[] = {
      {0, 20, 100, false}, {60, 20, 100, true}, {59, 20, 100, false},
      {0, 0, 0, true},     {0, 30, 50, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessagePaging::NearEnd(c.top, c.perPage, c.count), c.wanted)
        << c.top << " " << c.perPage << " " << c.count;
  }
}

}  // namespace
