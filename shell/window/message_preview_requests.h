// The preview requests of the message list: at most one thread writing a message's page and
// one request waiting, a generation per request, only the newest result shown, and the
// folder of every other result deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "mail/archive/pst_message_info.h"

// The record of WM_MESSAGE_PREVIEW_READY.
struct MessagePreviewResult {
  int32_t generation = 0;
  bool ok = false;
  std::filesystem::path pagePath;
  std::filesystem::path folderPath;  // may be set also when the write failed
};

class MessagePreviewRequests {
 public:
  // Writes a message's page; runs on the preview thread, or on the caller's thread when no
  // thread can start.
  using Writer = std::function<bool(const brantic::PstMessageInfo& row,
                                    std::filesystem::path& pagePath,
                                    std::filesystem::path& folderPath)>;
  // Hands a result to the window; called on the preview thread.
  using Post = std::function<void(MessagePreviewResult result)>;
  // Shows a page, or the blank page for an empty path; false when there is no place to show
  // it (the result is then discarded).
  using Show = std::function<bool(const std::filesystem::path& pagePath)>;
  using DeleteFolder = std::function<void(const std::filesystem::path& folder)>;

  MessagePreviewRequests(Writer writer, Post post, Show show, DeleteFolder deleteFolder);
  // Stops, deletes the shown folder and the folders of results never handled.
  ~MessagePreviewRequests();
  MessagePreviewRequests(const MessagePreviewRequests&) = delete;
  MessagePreviewRequests& operator=(const MessagePreviewRequests&) = delete;

  // The window's thread asks for a message's page.
  void Request(const brantic::PstMessageInfo& row);
  // The window's thread takes a posted result.
  void OnResult(MessagePreviewResult result);
  // Every result on its way becomes stale, the waiting request is dropped, and the running
  // thread is waited for.
  void Stop();
  // The same without waiting: the running thread's result arrives stale and its folder goes.
  void Cancel();
  // Deletes the shown page's folder and forgets it.
  void ClearShownFolder();

  const std::filesystem::path& shownFolder() const { return shownFolder_; }
  int32_t generation() const { return generation_; }
  bool HasPending() const { return pending_; }
  bool HasThread() const { return thread_.joinable(); }

 private:
  void Run();
  void Handle(MessagePreviewResult result);
  void Join();

  Writer writer_;
  Post post_;
  Show show_;
  DeleteFolder deleteFolder_;
  std::thread thread_;
  int32_t generation_ = 0;
  brantic::PstMessageInfo current_;
  int32_t currentGeneration_ = 0;
  bool pending_ = false;
  brantic::PstMessageInfo pendingRow_;
  std::filesystem::path shownFolder_;
  std::mutex postedMutex_;
  std::set<std::filesystem::path> postedFolders_;  // folders of results not yet handled
};
