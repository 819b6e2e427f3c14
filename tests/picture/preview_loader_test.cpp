// The preview loader: only the newest request is decoded and delivered, failures arrive as
// records without a picture, and stopping ends a decode inside an outside converter.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "picture/preview_loader.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using picture::PreviewLoader;
using picture::PreviewLoadResult;

constexpr auto kPatience = 120s;  // generous: the machine may be slow and loaded

// A decoder that records what it decodes and holds "hold" until it is released or stopped,
// and the results delivered.
class FakeDecoding {
 public:
  bool Decode(const fs::path& path, CxImage& image, const std::atomic<bool>* cancel) {
    std::unique_lock guard(mutex_);
    decoded_.push_back(path.string());
    changed_.notify_all();
    if (path == "hold") {
      // Watches the cancel flag as the process runner does.
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      while (!released_ && !cancel->load() && std::chrono::steady_clock::now() < deadline) {
        changed_.wait_for(guard, 10ms);
      }
      if (cancel->load()) return false;
    }
    if (path == "throws") throw std::runtime_error("decoder failed");
    if (path == "missing") return false;
    image.Create(4, 3, 24);
    image.SetXDPI(300);
    image.SetYDPI(72);
    return true;
  }
  void Deliver(std::unique_ptr<PreviewLoadResult> result) {
    std::lock_guard guard(mutex_);
    delivered_.push_back(std::move(result));
    changed_.notify_all();
  }
  void Release() {
    std::lock_guard guard(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool WaitDecoded(std::size_t count) {
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, kPatience, [&] { return decoded_.size() >= count; });
  }
  bool WaitDelivered(std::size_t count) {
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, kPatience, [&] { return delivered_.size() >= count; });
  }
  // Read after the loader has stopped.
  const std::vector<std::string>& decoded() const { return decoded_; }
  const std::vector<std::unique_ptr<PreviewLoadResult>>& delivered() const { return delivered_; }

  PreviewLoader MakeLoader() {
    return PreviewLoader([this](std::unique_ptr<PreviewLoadResult> r) { Deliver(std::move(r)); },
                         [this](const fs::path& p, CxImage& i, const std::atomic<bool>* c) { return Decode(p, i, c); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  std::vector<std::string> decoded_;
  std::vector<std::unique_ptr<PreviewLoadResult>> delivered_;
};

TEST(PreviewLoader, RequestsDuringADecodeCollapseIntoTheNewestAndTheRunningResultIsDropped) {
  FakeDecoding fake;
  PreviewLoader loader = fake.MakeLoader();
  EXPECT_EQ(loader.Generation(), 1u);
  loader.QueueLoad("hold");
  ASSERT_TRUE(fake.WaitDecoded(1));
  for (const char* path : {"a", "b", "c"}) loader.QueueLoad(path);
  EXPECT_EQ(loader.Generation(), 5u);
  fake.Release();
  ASSERT_TRUE(fake.WaitDelivered(1));
  loader.Stop();

  // One decode of the last path; the held decode's result was stale and freed.
  EXPECT_EQ(fake.decoded(), (std::vector<std::string>{"hold", "c"}));
  ASSERT_EQ(fake.delivered().size(), 1u);
  const PreviewLoadResult& result = *fake.delivered()[0];
  EXPECT_EQ(result.generation, 5u);
  EXPECT_TRUE(loader.IsCurrent(result));
  EXPECT_TRUE(result.loaded);
  ASSERT_NE(result.image, nullptr);
  EXPECT_EQ(result.image->GetWidth(), 4u);
  EXPECT_EQ(result.xDpi, 300);
  EXPECT_EQ(result.yDpi, 72);
}

TEST(PreviewLoader, AFailedOrThrowingDecodeArrivesWithoutAPicture) {
  for (const char* path : {"missing", "throws"}) {
    SCOPED_TRACE(path);
    FakeDecoding fake;
    PreviewLoader loader = fake.MakeLoader();
    loader.QueueLoad(path);
    ASSERT_TRUE(fake.WaitDelivered(1));
    loader.Stop();
    const PreviewLoadResult& result = *fake.delivered()[0];
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.xDpi, 0);
  }
}

TEST(PreviewLoader, StopDuringADecodeReturnsDeliversNothingAndALaterRequestStartsAgain) {
  FakeDecoding fake;
  PreviewLoader loader = fake.MakeLoader();
  loader.QueueLoad("hold");
  ASSERT_TRUE(fake.WaitDecoded(1));
  loader.Stop();  // the decoder sees the stop flag as its cancel flag
  EXPECT_FALSE(loader.Running());
  EXPECT_TRUE(fake.delivered().empty());

  loader.QueueLoad("next");
  ASSERT_TRUE(fake.WaitDelivered(1));
  loader.Stop();
  EXPECT_EQ(fake.delivered()[0]->generation, 3u);
}

// The real decoder road: a WebP whose outside converter never ends is stopped through the
// converter's cancel flag, and its work folder goes.
TEST(PreviewLoader, StopEndsARunningOutsideConverter) {
  testsupport::ScratchFolder scratch;
  testsupport::ScopedEnvironment environment;
  const fs::path bin = scratch.path() / "bin";
  const fs::path run = scratch.path() / "run";
  const fs::path started = scratch.path() / "started";
  fs::create_directories(bin);
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  {
    std::ofstream tool(bin / "dwebp");
    tool << "#!/bin/sh\n: > '" << started.string() << "'\nexec sleep 600\n";
  }
  fs::permissions(bin / "dwebp", fs::perms::owner_all);
  { std::ofstream(scratch.path() / "still.webp") << "a still picture"; }
  environment.Set("PATH", bin.string() + ":/usr/bin:/bin");
  environment.Set("XDG_RUNTIME_DIR", run.string());

  std::vector<std::unique_ptr<PreviewLoadResult>> delivered;
  PreviewLoader loader([&](std::unique_ptr<PreviewLoadResult> r) { delivered.push_back(std::move(r)); });
  loader.QueueLoad(scratch.path() / "still.webp");
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(started)) << "the converter did not start";
  loader.Stop();
  EXPECT_TRUE(delivered.empty());
  std::vector<fs::path> left;
  if (fs::exists(run / "kestrelvan")) {
    for (const auto& entry : fs::recursive_directory_iterator(run / "kestrelvan")) left.push_back(entry.path());
  }
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
