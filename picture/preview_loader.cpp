/*
 * Runs one background thread that decodes the newest requested picture and hands it on only if no
 * newer request has arrived. QueueLoad records the path and bumps the generation under the lock.
 * Run copies both out, decodes without holding the lock, and compares the generation again before
 * delivering. stopFlag_ both ends the loop and serves as the decoder's cancel flag.
 */
#include "picture/preview_loader.h"

#include <system_error>
#include <utility>

#include "picture/load_any_image.h"
#include "services/crash_capture.h"
#include "services/diagnostic_log.h"

namespace picture {

PreviewLoader::PreviewLoader(Delivery deliver, Decoder decode)
    : deliver_(std::move(deliver)), decode_(std::move(decode)) {
  // An empty Decoder falls back to LoadAnyImage.
  if (!decode_) {
    decode_ = [](const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel) {
      return LoadAnyImage(path, image, cancel);
    };
  }
}

PreviewLoader::~PreviewLoader() { Stop(); }

void PreviewLoader::QueueLoad(const std::filesystem::path& path) {
  if (!thread_.joinable()) {
    // Cleared before starting so that an earlier Stop does not end the new thread at once.
    stopFlag_ = false;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
      // A thread that cannot start is only logged; the request is still recorded, but nothing
      // loads until a later QueueLoad starts a thread.
      LogEvent("preview.thread", "error='%s'", error.what());
    }
  }
  {
    std::lock_guard guard(lock_);
    pendingPath_ = path;
    generation_.fetch_add(1);
    wake_ = true;
  }
  wakeEvent_.notify_one();
}

void PreviewLoader::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard guard(lock_);
    stopFlag_ = true;
  }
  wakeEvent_.notify_one();
  thread_.join();
}

void PreviewLoader::Run() {
  InstallThreadTerminateHandler();
  for (;;) {
    std::filesystem::path path;
    std::uint32_t generation = 0;
    {
      std::unique_lock guard(lock_);
      wakeEvent_.wait(guard, [this] { return wake_ || stopFlag_.load(); });
      // Clearing wake_ lets one wake serve every request queued before it. Stop is checked
      // afterwards, so it wins over a pending path.
      wake_ = false;
      if (stopFlag_.load()) return;
      path = pendingPath_;
      generation = generation_.load();
    }
    if (path.empty()) continue;
    std::unique_ptr<PreviewLoadResult> result = Load(path, generation);
    // A stale result, or one of a stopped loader, is freed here.
    if (!stopFlag_.load() && generation == generation_.load()) deliver_(std::move(result));
  }
}

// A throwing decoder counts as a failed load, and the image is dropped on failure, so a null image
// always means the load failed.
std::unique_ptr<PreviewLoadResult> PreviewLoader::Load(const std::filesystem::path& path, std::uint32_t generation) {
  auto result = std::make_unique<PreviewLoadResult>();
  result->generation = generation;
  result->image = std::make_unique<CxImage>();
  try {
    result->loaded = decode_(path, *result->image, &stopFlag_);
  } catch (...) {
    result->loaded = false;
  }
  if (result->loaded) {
    result->xDpi = result->image->GetXDPI();
    result->yDpi = result->image->GetYDPI();
  } else {
    result->image.reset();
  }
  return result;
}

}  // namespace picture
