// Loads pictures for a preview on a thread of its own: only the newest request counts, and
// stopping ends a running outside converter instead of waiting for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "imagekit/image.h"

namespace picture {

// The record of one load; whoever ends up holding it frees it.
struct PreviewLoadResult {
  std::uint32_t generation = 0;
  std::unique_ptr<CxImage> image;  // null when the load failed
  bool loaded = false;
  std::uint16_t xDpi = 0;  // the picture's resolutions, when loaded
  std::uint16_t yDpi = 0;
};

class PreviewLoader {
 public:
  // Decodes one file; *cancel is set when the loader stops. LoadAnyImage by default.
  using Decoder = std::function<bool(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel)>;
  // Takes a current result over on the loader's thread: it only queues it for the window's
  // thread, or drops it when there is no window.
  using Delivery = std::function<void(std::unique_ptr<PreviewLoadResult> result)>;

  explicit PreviewLoader(Delivery deliver, Decoder decode = {});
  // Stops and joins the thread.
  ~PreviewLoader();
  PreviewLoader(const PreviewLoader&) = delete;
  PreviewLoader& operator=(const PreviewLoader&) = delete;

  // Asks for the picture: starts the thread when none runs, makes path the one outstanding
  // request with a new generation and wakes the thread. Requests made before it wakes
  // collapse into the last one; an empty path wakes it to do nothing.
  void QueueLoad(const std::filesystem::path& path);
  // Stops the thread, cancelling a running decode's outside converter, and waits for it.
  // A later QueueLoad starts a new thread.
  void Stop();

  // The newest request's generation: 1 before any request.
  std::uint32_t Generation() const { return generation_.load(); }
  bool IsCurrent(const PreviewLoadResult& result) const { return result.generation == generation_.load(); }
  bool Running() const { return thread_.joinable(); }

 private:
  void Run();
  std::unique_ptr<PreviewLoadResult> Load(const std::filesystem::path& path, std::uint32_t generation);

  Delivery deliver_;
  Decoder decode_;
  std::mutex lock_;  // guards pendingPath_, the generation's change and wake_
  std::condition_variable wakeEvent_;
  bool wake_ = false;
  std::filesystem::path pendingPath_;
  std::atomic<std::uint32_t> generation_{1};
  std::atomic<bool> stopFlag_{false};
  std::thread thread_;
};

}  // namespace picture
