// Reads the messages of one folder on a thread of its own, a page of up to 100 items at a
// time, and posts each page and the end of the run to the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "mail/archive/pst_message_info.h"

class PstArchive;

// The record of WM_MESSAGE_PAGE.
struct MessagePage {
  int32_t generation = 0;
  int32_t folderIndex = -1;
  int32_t nextIndex = 0;  // the in-folder index after the last item examined
  std::vector<brantic::PstMessageInfo> rows;
};

// Joins the next page of the same run to the one before it, which then reaches as far.
void AppendMessagePage(MessagePage& page, MessagePage&& next);

// Where the loader reads from; called on the loader thread only.
class MessagePageSource {
 public:
  virtual ~MessagePageSource() = default;
  virtual int32_t FolderMessageCount(int32_t folderIndex) = 0;
  // Examines up to maximum items from start; rows gets the e-mail messages among them and
  // next the index after the last item examined.
  virtual void LoadPage(int32_t folderIndex, int32_t start, int32_t maximum, int32_t& next,
                        std::vector<brantic::PstMessageInfo>& rows) = 0;
};

// The archive as a page source: its count and its pages, keeping the folder item open.
class ArchivePageSource : public MessagePageSource {
 public:
  explicit ArchivePageSource(PstArchive& archive) : archive_(&archive) {}
  // Reads another archive from the next page on; only while no page is read.
  void UseArchive(PstArchive& archive) { archive_ = &archive; }
  int32_t FolderMessageCount(int32_t folderIndex) override;
  void LoadPage(int32_t folderIndex, int32_t start, int32_t maximum, int32_t& next,
                std::vector<brantic::PstMessageInfo>& rows) override;

 private:
  PstArchive* archive_;
};

class MessagePageLoader {
 public:
  static constexpr int32_t kPageItems = 100;
  // The items a run reads at a time when it reads on to the folder's end.
  static constexpr int32_t kRestPageItems = 2000;
  // The row goal of a run that reads on to the folder's end.
  static constexpr int32_t kToFolderEnd = INT32_MAX;
  // Called on the loader thread; never after Stop or Join has returned (after Abandon only
  // with the given-up run's generation).
  using PostPage = std::function<void(MessagePage page)>;
  using PostDone = std::function<void(int32_t generation)>;

  explicit MessagePageLoader(MessagePageSource& source) : source_(source) {}
  ~MessagePageLoader() { Stop(); }
  MessagePageLoader(const MessagePageLoader&) = delete;
  MessagePageLoader& operator=(const MessagePageLoader&) = delete;

  // Starts one run from start. A run posts pages until at least rowGoal rows came, the
  // folder ended (then one closing page without rows) or a page brought nothing; then the
  // done report. A run to the folder's end reads kRestPageItems items a page. False when a
  // run is still held or the thread could not start.
  bool Start(int32_t generation, int32_t folderIndex, int32_t start, PostPage postPage,
             PostDone postDone, int32_t rowGoal = kPageItems);
  // Cancels a held run and waits for it, and for every run given up before.
  void Stop();
  // Cancels a held run without waiting for it: a run held up by the archive's lock goes on
  // to its end on its own, posting only pages of its stale generation; Stop or the next
  // Start collects it.
  void Abandon();
  // Waits for a run that has posted its done report.
  void Join();
  bool HasThread() const { return thread_.joinable(); }

 private:
  struct RunFlags {
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
  };
  struct GivenUpRun {
    std::thread thread;
    std::shared_ptr<RunFlags> flags;
  };

  void Run(int32_t generation, int32_t folderIndex, int32_t start, int32_t rowGoal,
           const PostPage& postPage, const PostDone& postDone, RunFlags& flags);
  // Joins the given-up runs that have ended.
  void CollectEndedRuns();

  MessagePageSource& source_;
  std::thread thread_;
  std::shared_ptr<RunFlags> flags_ = std::make_shared<RunFlags>();
  std::vector<GivenUpRun> givenUp_;
};
