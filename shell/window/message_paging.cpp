/*
 * Tracks, on the window's side, which load generation is current, and queues the loader's pages
 * until the message cache can take them. Each BeginLoad or StopLoad increments the generation, so
 * pages and done reports carrying an older number fail IsCurrent or FinishLoad and are ignored.
 */
#include "shell/window/message_paging.h"

int32_t MessagePaging::BeginLoad() {
  loading_ = true;
  return ++generation_;
}

bool MessagePaging::FinishLoad(int32_t generation) {
  // A stale done report leaves loading_ as it is.
  if (generation != generation_) return false;
  loading_ = false;
  return true;
}

bool MessagePaging::StopLoad() {
  ++generation_;
  waiting_.clear();
  const bool wasLoading = loading_;
  loading_ = false;
  return wasLoading;
}

bool MessagePaging::IsCurrent(const MessagePage& page) const {
  // With no folder selected (-1), no page is current, not even one for folder -1.
  return page.generation == generation_ && page.folderIndex == currentFolder_ &&
         currentFolder_ >= 0;
}

void MessagePaging::Receive(MessagePage page) {
  if (IsCurrent(page)) waiting_.push_back(std::move(page));
}

void MessagePaging::MergeWaiting(const TryAppend& tryAppend, const Merged& merged) {
  while (!waiting_.empty()) {
    // A page can go stale while it waits, when the generation or the folder changes after Receive.
    if (!IsCurrent(waiting_.front())) {
      waiting_.pop_front();
      continue;
    }
    // Read before tryAppend, which moves the rows out of the page.
    const std::size_t rowCount = waiting_.front().rows.size();
    const std::optional<int32_t> base = tryAppend(waiting_.front());
    // A busy cache leaves the page at the front, with its rows, to be merged first on the next
    // call.
    if (!base) return;
    const MessagePage page = std::move(waiting_.front());
    waiting_.pop_front();
    merged(page, *base, rowCount);
  }
}
