#include "shell/window/message_page_loader.h"

#include <string>
#include <system_error>

#include "mail/archive/pst_archive.h"

int32_t ArchivePageSource::FolderMessageCount(int32_t folderIndex) {
  return archive_.GetFolderMessageCount(folderIndex);
}

void ArchivePageSource::LoadPage(int32_t folderIndex, int32_t start, int32_t maximum,
                                 int32_t& next, std::vector<brantic::PstMessageInfo>& rows) {
  std::string errorText;  // failures end the run through an empty page
  archive_.LoadMessagePage(folderIndex, start, maximum, next, rows, errorText, true);
}

bool MessagePageLoader::Start(int32_t generation, int32_t folderIndex, int32_t start,
                              PostPage postPage, PostDone postDone) {
  if (thread_.joinable()) return false;
  cancel_ = false;
  try {
    thread_ = std::thread([this, generation, folderIndex, start, postPage = std::move(postPage),
                           postDone = std::move(postDone)] {
      Run(generation, folderIndex, start, postPage, postDone);
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void MessagePageLoader::Stop() {
  cancel_ = true;
  Join();
}

void MessagePageLoader::Join() {
  if (thread_.joinable()) thread_.join();
}

void MessagePageLoader::Run(int32_t generation, int32_t folderIndex, int32_t start,
                            const PostPage& postPage, const PostDone& postDone) {
  const int32_t total = source_.FolderMessageCount(folderIndex);
  int32_t loadedRows = 0;
  while (start < total && !cancel_ && loadedRows < kPageItems) {
    MessagePage page{generation, folderIndex, start, {}};
    source_.LoadPage(folderIndex, start, kPageItems, page.nextIndex, page.rows);
    loadedRows += static_cast<int32_t>(page.rows.size());
    if (page.nextIndex <= start && page.rows.empty()) break;  // no progress: tried again later
    start = page.nextIndex;
    postPage(std::move(page));
  }
  // The closing page tells the window that the folder is read to its end.
  if (start >= total && !cancel_) postPage(MessagePage{generation, folderIndex, start, {}});
  postDone(generation);
}
