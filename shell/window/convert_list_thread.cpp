/*
 * Runs one picture batch on its own thread. Stop sets the stop flag that ConvertList and the asker
 * watch, then joins the thread.
 */
#include "shell/window/convert_list_thread.h"

#include <utility>

#include "services/crash_capture.h"

bool ConvertListThread::Start(std::vector<std::filesystem::path> sources, picture::PictureBatch batch,
                              const AskerFactory& asker, unsigned workers, EndHandler onEnd) {
  if (running_) return false;
  if (thread_.joinable()) thread_.join();
  stop_ = false;
  running_ = true;
  // The asker is built on the calling thread from the stop flag. Its answers are shared with the
  // batch thread, which keeps them alive.
  auto answers = std::make_shared<picture::FileExistsAnswers>(asker(stop_));
  thread_ = std::thread([this, sources = std::move(sources), batch = std::move(batch), answers, workers,
                         onEnd = std::move(onEnd)] {
    InstallThreadTerminateHandler();
    const picture::ConvertListTotals totals = picture::ConvertList(sources, batch, *answers, workers, stop_);
    // Running() is already false by the time onEnd receives the totals.
    running_ = false;
    onEnd(totals);
  });
  return true;
}

void ConvertListThread::Stop() {
  // Also used by the destructor; with no batch running, this only sets the flag.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}
