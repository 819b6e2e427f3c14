/*
 * Runs page writes for the message list one at a time on a worker thread, and tags each with a
 * generation so that only the result of the latest request reaches show_; the folder of every
 * other result is deleted. Request either starts the thread or parks the row as the one waiting
 * request. Run writes the page and posts the result. On the window's thread, OnResult joins the
 * thread, handles the result and then starts the waiting request. Between Run and OnResult, a
 * result's folder sits in postedFolders_ under a mutex, so the destructor can delete the folders
 * of results posted but never taken.
 */
#include "shell/window/message_preview_requests.h"

#include <system_error>
#include <utility>

MessagePreviewRequests::MessagePreviewRequests(Writer writer, Post post, Show show,
                                               DeleteFolder deleteFolder)
    : writer_(std::move(writer)),
      post_(std::move(post)),
      show_(std::move(show)),
      deleteFolder_(std::move(deleteFolder)) {}

MessagePreviewRequests::~MessagePreviewRequests() {
  // The thread is joined before the folder set is read, so Run cannot insert a folder after the
  // loop below has deleted the set's folders.
  Stop();
  ClearShownFolder();
  std::lock_guard<std::mutex> lock(postedMutex_);
  for (const std::filesystem::path& folder : postedFolders_) deleteFolder_(folder);
  postedFolders_.clear();
}

void MessagePreviewRequests::Request(const brantic::PstMessageInfo& row) {
  // The generation rises even when the row only waits, so the running thread's result is already
  // stale when it arrives.
  ++generation_;
  if (thread_.joinable()) {
    // A newer request replaces the waiting one: only the last row asked for waits.
    pendingRow_ = row;
    pending_ = true;
    return;
  }
  current_ = row;
  currentGeneration_ = generation_;
  try {
    thread_ = std::thread([this] { Run(); });
    return;
  } catch (const std::system_error&) {
  }
  // When no thread can start, the page is written here on the caller's thread and handled at once,
  // without being posted.
  MessagePreviewResult result{currentGeneration_, false, {}, {}};
  result.ok = writer_(current_, result.pagePath, result.folderPath);
  Handle(std::move(result));
}

void MessagePreviewRequests::Run() {
  MessagePreviewResult result{currentGeneration_, false, {}, {}};
  result.ok = writer_(current_, result.pagePath, result.folderPath);
  if (!result.folderPath.empty()) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    postedFolders_.insert(result.folderPath);
  }
  post_(std::move(result));
}

void MessagePreviewRequests::OnResult(MessagePreviewResult result) {
  // The thread has finished once it posted, and it must be joined so that Request below finds
  // thread_ not joinable and can start a new one.
  Join();
  if (!result.folderPath.empty()) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    postedFolders_.erase(result.folderPath);
  }
  Handle(std::move(result));
  if (pending_) {
    pending_ = false;
    Request(pendingRow_);
  }
}

void MessagePreviewRequests::Handle(MessagePreviewResult result) {
  // Only a successful result of the current generation that show_ accepts becomes the shown page,
  // and the folder of the page it replaces is deleted.
  if (result.generation == generation_ && result.ok && show_(result.pagePath)) {
    ClearShownFolder();
    shownFolder_ = std::move(result.folderPath);
    return;
  }
  // The selected message has no page: the page of another one must not stay in its place.
  if (result.generation == generation_ && !result.ok && show_({})) ClearShownFolder();
  // A stale, failed or unshowable result: its folder goes at once.
  if (!result.folderPath.empty()) deleteFolder_(result.folderPath);
}

void MessagePreviewRequests::Stop() {
  Cancel();
  Join();
}

void MessagePreviewRequests::Cancel() {
  ++generation_;
  pending_ = false;
}

void MessagePreviewRequests::Join() {
  if (thread_.joinable()) thread_.join();
}

void MessagePreviewRequests::ClearShownFolder() {
  if (shownFolder_.empty()) return;
  deleteFolder_(shownFolder_);
  shownFolder_.clear();
}
