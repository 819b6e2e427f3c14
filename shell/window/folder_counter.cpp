/*
 * Runs the count on one thread that walks the folder table in order, asks the archive for each
 * folder's count and reports that folder, then counts the messages on lost block pages and reports
 * the end. Each step checks stop_ first, so Stop's join returns soon.
 */
#include "shell/window/folder_counter.h"

#include "mail/archive/pst_archive.h"

FolderCounter::FolderCounter(PstArchive& archive) : archive_(&archive) {}

FolderCounter::~FolderCounter() { Stop(); }

void FolderCounter::Start(Report report) {
  // Joins any earlier thread before thread_ is assigned again, since assigning over a joinable
  // std::thread terminates the program.
  Stop();
  started_ = false;
  finished_ = false;
  unreadable_ = 0;
  if (archive_->folders.empty()) return;
  stop_ = false;
  started_ = true;
  thread_ = std::thread(&FolderCounter::Run, this, std::move(report));
}

void FolderCounter::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool FolderCounter::ResumeIfUnfinished(Report report) {
  if (!started_ || finished_) return false;
  Start(std::move(report));
  return true;
}

void FolderCounter::Run(Report report) {
  // The table is not resized while the counter runs; counts already known come from the
  // folder records without touching the file again.
  for (std::size_t i = 0; i < archive_->folders.size(); ++i) {
    if (stop_) return;
    const int32_t index = static_cast<int32_t>(i);
    archive_->GetFolderMessageCount(index);
    if (stop_) return;
    report(index, false);
  }
  if (stop_) return;
  const int64_t unreadable = archive_->CountMessagesOnLostBlockPages(stop_);
  if (stop_) return;
  // Written before finished_, so a caller that sees Finished true reads this count.
  unreadable_ = unreadable;
  finished_ = true;
  report(-1, true);
}
