/*
 * Builds an asker that posts the file-exists dialog to the window's thread, then checks for its
 * answer every 100 ms and returns skip as soon as stop is set.
 */
#include "shell/window/file_exists_prompt.h"

#include <chrono>
#include <future>
#include <memory>

picture::FileExistsAsker AskOnWindowThread(WindowThreadPoster post, FileExistsDialog dialog,
                                           const std::atomic<bool>& stop) {
  return [post = std::move(post), dialog = std::move(dialog), &stop](const std::filesystem::path& existing) {
    if (stop) return picture::FileExistsAnswer::kSkip;
    // Shared with the posted call, which may run after the worker gave up waiting.
    auto answer = std::make_shared<std::promise<picture::FileExistsAnswer>>();
    std::future<picture::FileExistsAnswer> future = answer->get_future();
    post([dialog, existing, answer] { answer->set_value(dialog(existing)); });
    // Waiting in short steps rather than all at once lets a stop end the wait even if the posted
    // dialog never runs.
    while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      if (stop) return picture::FileExistsAnswer::kSkip;
    }
    return future.get();
  };
}
