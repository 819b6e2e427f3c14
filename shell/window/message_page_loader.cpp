/*
 * Runs the paging of one folder on a worker thread. ArchivePageSource adapts the archive to the
 * page-source interface. MessagePageLoader holds at most one run at a time, and each run gets its
 * own shared RunFlags, so a run given up by Abandon keeps valid flags after the loader has moved
 * on. Stop or CollectEndedRuns joins those runs later. Run reads pages until its row goal, the
 * folder's end, cancellation or a page without progress, then posts the done report.
 */
#include "shell/window/message_page_loader.h"

#include <iterator>
#include <string>
#include <system_error>

#include "mail/archive/pst_archive.h"

int32_t ArchivePageSource::FolderMessageCount(int32_t folderIndex) {
  return archive_->GetFolderMessageCount(folderIndex);
}

void ArchivePageSource::LoadPage(int32_t folderIndex, int32_t start, int32_t maximum,
                                 int32_t& next, std::vector<brantic::PstMessageInfo>& rows) {
  std::string errorText;  // failures end the run through an empty page
  archive_->LoadMessagePage(folderIndex, start, maximum, next, rows, errorText, true);
}

// The rows are moved, not copied. The joined page takes next's nextIndex, so it reaches as far as
// the later page.
void AppendMessagePage(MessagePage& page, MessagePage&& next) {
  page.rows.insert(page.rows.end(), std::make_move_iterator(next.rows.begin()),
                   std::make_move_iterator(next.rows.end()));
  page.nextIndex = next.nextIndex;
}

bool MessagePageLoader::Start(int32_t generation, int32_t folderIndex, int32_t start,
                              PostPage postPage, PostDone postDone, int32_t rowGoal) {
  // Joins the given-up runs that have finished before deciding whether a new run may start.
  CollectEndedRuns();
  // A run that has ended but was not yet joined still blocks a new one. The caller must Join, Stop
  // or Abandon first.
  if (thread_.joinable()) return false;
  // The lambda keeps its own copy of these flags, so they outlive a later reset of flags_.
  flags_ = std::make_shared<RunFlags>();
  try {
    thread_ = std::thread([this, generation, folderIndex, start, rowGoal,
                           postPage = std::move(postPage), postDone = std::move(postDone),
                           flags = flags_] {
      Run(generation, folderIndex, start, rowGoal, postPage, postDone, *flags);
      // Set only after the done report was posted, so CollectEndedRuns joins a thread that is only
      // left to exit.
      flags->ended = true;
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void MessagePageLoader::Stop() {
  // Run checks cancel only between pages, so a page being read still finishes before Join returns.
  flags_->cancel = true;
  Join();
  // Unlike CollectEndedRuns, this waits for every given-up run, whether it has ended or not.
  for (GivenUpRun& run : givenUp_) run.thread.join();
  givenUp_.clear();
}

void MessagePageLoader::Abandon() {
  flags_->cancel = true;
  // The thread moves to givenUp_ together with its flags, leaving thread_ unjoinable so that Start
  // can begin a new run.
  if (thread_.joinable()) givenUp_.push_back({std::move(thread_), flags_});
  CollectEndedRuns();
}

void MessagePageLoader::CollectEndedRuns() {
  std::erase_if(givenUp_, [](GivenUpRun& run) {
    if (!run.flags->ended) return false;
    run.thread.join();
    return true;
  });
}

void MessagePageLoader::Join() {
  if (thread_.joinable()) thread_.join();
}

void MessagePageLoader::Run(int32_t generation, int32_t folderIndex, int32_t start,
                            int32_t rowGoal, const PostPage& postPage, const PostDone& postDone,
                            RunFlags& flags) {
  const std::atomic<bool>& cancel = flags.cancel;
  const int32_t total = source_.FolderMessageCount(folderIndex);
  // The default goal of 100 reads 100 items a page; kToFolderEnd reads 2000.
  const int32_t pageItems = rowGoal > kPageItems ? kRestPageItems : kPageItems;
  int32_t loadedRows = 0;
  // The goal counts rows, not items, so a folder whose items are mostly not e-mail messages can
  // take several pages to reach 100 rows.
  while (start < total && !cancel && loadedRows < rowGoal) {
    MessagePage page{generation, folderIndex, start, {}};
    source_.LoadPage(folderIndex, start, pageItems, page.nextIndex, page.rows);
    loadedRows += static_cast<int32_t>(page.rows.size());
    if (page.nextIndex <= start && page.rows.empty()) break;  // no progress: tried again later
    start = page.nextIndex;
    postPage(std::move(page));
  }
  // The closing page tells the window that the folder is read to its end.
  if (start >= total && !cancel) postPage(MessagePage{generation, folderIndex, start, {}});
  // The done report is posted on every exit, even after cancellation.
  postDone(generation);
}
