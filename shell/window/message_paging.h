// The window's side of message paging: which load is current, which pages are stale, the
// pages waiting for the archive, and when the list needs its next page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "shell/window/message_page_loader.h"

class MessagePaging {
 public:
  // Moves a page's rows into the message cache without waiting; the first cache index of its
  // rows, or nothing, the rows left in the page, when the cache is busy now.
  using TryAppend = std::function<std::optional<int32_t>(MessagePage& page)>;
  // Shows the rows of a merged page: the cache's rows from base, rowCount of them.
  using Merged = std::function<void(const MessagePage& page, int32_t base, std::size_t rowCount)>;

  int32_t currentFolder() const { return currentFolder_; }
  void SetCurrentFolder(int32_t folderIndex) { currentFolder_ = folderIndex; }
  int32_t generation() const { return generation_; }
  bool loading() const { return loading_; }

  // A new load: its generation.
  int32_t BeginLoad();
  // The running load ends by itself: true when generation is current (the load is over).
  bool FinishLoad(int32_t generation);
  // Every outstanding page and done report becomes stale; pages waiting are dropped. True
  // when a load was running.
  bool StopLoad();

  bool IsCurrent(const MessagePage& page) const;
  // Takes a page from the loader; a stale page is dropped at once.
  void Receive(MessagePage page);
  // Merges waiting pages in arrival order until the cache is busy; the rest wait.
  void MergeWaiting(const TryAppend& tryAppend, const Merged& merged);
  bool HasWaitingPages() const { return !waiting_.empty(); }

  // The view shows rows from top, perPage at a time, of count rows: a next page is wanted
  // when the view is within two pages of the end.
  static bool NearEnd(long top, long perPage, long count) { return top + 2 * perPage >= count; }

 private:
  int32_t currentFolder_ = -1;
  int32_t generation_ = 0;
  bool loading_ = false;
  std::deque<MessagePage> waiting_;
};
