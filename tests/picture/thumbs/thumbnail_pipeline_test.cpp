// The file list's thumbnail pipeline with a decoder and rows of the test's own: stale jobs and
// results, the row a result finds, the item-data codes, and stopping with work in flight.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "picture/thumbs/job_worker.h"
#include "picture/thumbs/make_thumbnail.h"
#include "picture/thumbs/thumbnail_rows.h"

namespace {

using namespace thumbs;

// A decoder that records every path it is given and can hold the worker at a gate.
class GateDecoder {
 public:
  // Records the path and wakes WaitForDecodes before blocking, so the test knows the worker is
  // inside a decode while it is still held. A set cancel flag makes the result false before the
  // extension is looked at. Otherwise a path ending in ".bad" fails, and any other path yields a
  // 240 x 95, 8-bit picture.
  bool Decode(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel) {
    std::unique_lock<std::mutex> lock(mutex_);
    decoded_.push_back(path.string());
    entered_.notify_all();
    // Without HoldUntilCancelled only Open releases the gate, because the cancel flag is looked at
    // only when waitForCancel_ is set. Only Open and WakeForCancel notify gateChanged_, so a stop
    // flag set elsewhere is seen only at the next WakeForCancel.
    gateChanged_.wait(lock, [&] { return open_ || (waitForCancel_ && cancel != nullptr && cancel->load()); });
    if (cancel != nullptr && cancel->load()) return false;
    return path.extension() != ".bad" && image.Create(240, 95, 8);
  }
  void Open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    gateChanged_.notify_all();
  }
  // Held jobs end only when the worker's stop flag cancels them (an outside converter).
  void HoldUntilCancelled() { waitForCancel_ = true; }
  // Returns as soon as count paths are recorded, which can be while those decodes are still held
  // at the gate.
  void WaitForDecodes(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_.wait(lock, [&] { return decoded_.size() >= count; });
  }
  // Hands back a copy taken under the lock, so the worker thread may keep recording.
  std::vector<std::string> Decoded() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return decoded_;
  }
  // Polls the cancel flag the way a running child process is watched.
  void WakeForCancel() {
    const std::lock_guard<std::mutex> lock(mutex_);
    gateChanged_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable entered_, gateChanged_;
  std::vector<std::string> decoded_;
  bool open_ = false;
  bool waitForCancel_ = false;
};

// Results as the window's queue holds them until it handles them.
class ResultQueue {
 public:
  // Runs on the worker thread through the result callback given in Pipeline.
  void Push(std::unique_ptr<ThumbnailResult> result) {
    const std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(std::move(result));
    arrived_.notify_all();
  }
  // Hands over every result held once at least count have arrived, which may be more than count.
  std::vector<std::unique_ptr<ThumbnailResult>> WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait(lock, [&] { return results_.size() >= count; });
    return std::move(results_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::unique_ptr<ThumbnailResult>> results_;
};

// Members are built in the order written, so decoder and queue exist before the worker can call
// either lambda. They are destroyed in reverse order, so the worker goes first.
struct Pipeline {
  GateDecoder decoder;
  ResultQueue queue;
  ThumbnailWorker worker{
      [this](const ThumbJob& job, const std::atomic<bool>* stop) {
        // The worker's stop flag is passed on as the decoder's cancel flag, which is how
        // StopWorker reaches a decode that is still running.
        return MakeThumbnail(
            job, [this](const auto& path, CxImage& image, const auto* cancel) { return decoder.Decode(path, image, cancel); },
            stop);
      },
      [this](std::unique_ptr<ThumbnailResult> result) { queue.Push(std::move(result)); }};
};

// Generations start at 1 here. The first job is held at the gate while two more are queued, and
// NewGeneration moves the worker to 2. The queued jobs are dropped unread, but the one already
// decoding still finishes and carries generation 1.
TEST(ThumbnailWorker, JobsOfAnOlderGenerationAreNeverDecoded) {
  Pipeline pipeline;
  pipeline.worker.QueueThumbnail(0, L"/p/first.jpg");
  pipeline.decoder.WaitForDecodes(1);  // the worker holds the first job
  pipeline.worker.QueueThumbnail(1, L"/p/stale.jpg");
  pipeline.worker.QueueThumbnail(2, L"/p/stale2.jpg");
  // This affects only jobs still waiting in the queue; first.jpg is already past the point where
  // the worker checks the generation.
  pipeline.worker.NewGeneration();
  pipeline.worker.QueueThumbnail(0, L"/p/fresh.jpg");
  pipeline.decoder.Open();
  // Exactly two results are expected: first.jpg and fresh.jpg. Had a stale job been decoded,
  // Decoded() below would list it.
  const auto results = pipeline.queue.WaitFor(2);
  pipeline.worker.StopWorker();
  EXPECT_EQ(pipeline.decoder.Decoded(), (std::vector<std::string>{"/p/first.jpg", "/p/fresh.jpg"}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]->generation, 1);  // made before the new generation: the handler drops it
  EXPECT_EQ(results[1]->generation, 2);
  EXPECT_EQ(results[1]->path, L"/p/fresh.jpg");
}

// Twenty jobs are queued. The first one blocks in the decoder until cancelled, so StopWorker can
// only return once the stop flag has both reached the decode and been noticed.
TEST(ThumbnailWorker, StopCancelsARunningDecodeAndFreesWhatIsInFlight) {
  Pipeline pipeline;
  pipeline.decoder.HoldUntilCancelled();
  for (int item = 0; item < 20; ++item) pipeline.worker.QueueThumbnail(item, L"/p/" + std::to_wstring(item) + L".heic");
  pipeline.decoder.WaitForDecodes(1);
  std::atomic<bool> stopped{false};
  // Nothing else notifies the gate when StopWorker sets its flag, so this thread keeps waking the
  // held decode until the stop has completed.
  std::thread waker([&] {
    while (!stopped.load()) {
      pipeline.decoder.WakeForCancel();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  pipeline.worker.StopWorker();  // returns only because the stop reached the decode
  stopped.store(true);
  waker.join();
  EXPECT_FALSE(pipeline.worker.Running());
  EXPECT_EQ(pipeline.decoder.Decoded().size(), 1u);
  // Stopping leaves the 19 jobs that never started in the queue rather than running them.
  EXPECT_EQ(pipeline.worker.QueuedJobs(), 19u);
  pipeline.worker.StopWorker();  // a second stop finds no worker
  // Queued jobs and the results still waiting are freed with the pipeline (checked under ASan).
}

// A 240 x 95 source is fitted into a 120 x 95 thumbnail. Halving it gives about 47 rows of picture
// centred on white, so row 2 falls in the top band and row 47 in the picture. The size text still
// reports the source's 240 x 95 at 24 bits.
TEST(MakeThumbnail, FitsThePictureOnWhiteAndNotesItsSizeBeforeShrinking) {
  const auto decode = [](const std::filesystem::path& path, CxImage& image, const std::atomic<bool>*) {
    if (path.extension() == ".bad") return false;
    if (!image.Create(240, 95, 24)) return false;
    for (std::uint32_t y = 0; y < 95; ++y) {
      for (std::uint32_t x = 0; x < 240; ++x) image.SetPixelColor(x, y, {0, 0, 200, 255});
    }
    return true;
  };
  const auto made = MakeThumbnail({L"/p/wide.png", 7, 3}, decode, nullptr);
  EXPECT_EQ(made->path, L"/p/wide.png");
  EXPECT_EQ(made->item, 7);
  EXPECT_EQ(made->generation, 3);
  EXPECT_EQ(made->sizeText, L"240 x 95  24 Bit");
  ASSERT_NE(made->image, nullptr);
  EXPECT_EQ(made->image->GetWidth(), 120u);
  EXPECT_EQ(made->image->GetHeight(), 95u);
  EXPECT_EQ(made->image->GetPixelColor(60, 2), (RgbQuad{255, 255, 255, 255}));  // white band
  EXPECT_EQ(made->image->GetPixelColor(60, 47), (RgbQuad{0, 0, 200, 255}));

  // A failed decode still yields a result carrying its path, with no image and empty size text, so
  // the row it belongs to can still be marked.
  const auto failed = MakeThumbnail({L"/p/broken.bad", 1, 1}, decode, nullptr);
  EXPECT_EQ(failed->image, nullptr);
  EXPECT_EQ(failed->sizeText, L"");
  EXPECT_EQ(failed->path, L"/p/broken.bad");
}

// The file list's rows as the handler sees them.
class FakeRows : public ThumbnailRows {
 public:
  // The value of data is the row's item-data code. An image of -1 means the row shows no
  // thumbnail.
  struct Row {
    std::wstring path;
    long data = 0;
    std::wstring sizeText = {};
    int image = -1;
  };
  std::vector<Row> rows;
  int imagesAdded = 0;
  bool refuseImages = false;

  long RowCount() const override { return static_cast<long>(rows.size()); }
  std::wstring PathOf(long row) const override { return rows[static_cast<std::size_t>(row)].path; }
  long ItemData(long row) const override { return rows[static_cast<std::size_t>(row)].data; }
  void SetItemData(long row, long data) override { rows[static_cast<std::size_t>(row)].data = data; }
  void SetSizeText(long row, const std::wstring& text) override { rows[static_cast<std::size_t>(row)].sizeText = text; }
  // Image indices count up from 1 (1, 2, ...). While refuseImages is set, every call returns -1,
  // as if the image list refused the picture.
  int AddThumbnailImage(const CxImage&) override { return refuseImages ? -1 : ++imagesAdded; }
  void ShowRowImage(long row, int index) override { rows[static_cast<std::size_t>(row)].image = index; }
};

// Fields follow ThumbnailResult's order: path, item, generation, image, size text. The size text
// is set only when an image is attached.
ThumbnailResult Result(const std::wstring& path, int item, int generation, bool withImage) {
  ThumbnailResult result{path, item, generation, nullptr, withImage ? L"8 x 6  24 Bit" : L""};
  if (withImage) {
    result.image = std::make_unique<CxImage>();
    result.image->Create(120, 95, 24);
  }
  return result;
}

// Each case hands TargetRow a result for b.jpg. The result's item row is used when it still holds
// b.jpg. Otherwise the first kRowWaiting row whose path matches exactly is used; a b.jpg row with
// data 0 is passed over. Items out of range also fall back to that search.
TEST(ApplyThumbnailResult, FindsTheRowByItemThenByAWaitingRowWithItsPath) {
  struct Case {
    const char* name;
    std::vector<FakeRows::Row> rows;
    int item;
    long expectedRow;  // -1: dropped
  };
  const std::vector<Case> cases = {
      {"its item still holds its path", {{L"a.jpg", kRowWaiting}, {L"b.jpg", kRowWaiting}}, 1, 1},
      {"its item now holds another path: the waiting row", {{L"x.jpg", 0}, {L"b.jpg", kRowWaiting}}, 0, 1},
      {"the first of two waiting rows",
       {{L"x.jpg", 0}, {L"b.jpg", 0}, {L"b.jpg", kRowWaiting}, {L"b.jpg", kRowWaiting}},
       0,
       2},
      {"no waiting row for its path", {{L"x.jpg", 0}, {L"b.jpg", 0}}, 0, -1},
      {"an item past the last row", {{L"b.jpg", kRowWaiting}}, 5, 0},
      {"a negative item", {{L"b.jpg", kRowWaiting}}, -3, 0},
      {"paths compare exactly", {{L"B.JPG", kRowWaiting}}, 0, -1},
      {"no rows at all", {}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRows rows;
    rows.rows = c.rows;
    // The result's generation matches the current one passed below, and thumbnails are on, so only
    // the choice of row decides the outcome.
    const ThumbnailResult result = Result(L"b.jpg", c.item, 4, true);
    EXPECT_EQ(TargetRow(rows, result), c.expectedRow);
    const std::vector<FakeRows::Row> before = rows.rows;
    EXPECT_EQ(ApplyThumbnailResult(rows, result, 4, true), c.expectedRow >= 0);
    for (std::size_t row = 0; row < rows.rows.size(); ++row) {
      if (static_cast<long>(row) == c.expectedRow) {
        // The data becomes 1 because that is the first index FakeRows::AddThumbnailImage hands
        // out.
        EXPECT_EQ(rows.rows[row].data, 1);
        EXPECT_EQ(rows.rows[row].image, 1) << "the row shows its thumbnail";
        EXPECT_EQ(rows.rows[row].sizeText, L"8 x 6  24 Bit");
      } else {
        EXPECT_EQ(rows.rows[row].data, before[row].data) << "row " << row;
        // Rows that are not the target keep their code and receive no size text.
        EXPECT_EQ(rows.rows[row].sizeText, L"") << "row " << row;
      }
    }
  }
}

// With current generation 9, each case shows the code a waiting row ends with. A made image's
// index is stored, and kRowDecodedWhileOff is stored when thumbnails are off. kRowNoThumbnail is
// stored when nothing decoded or the image list refused. A generation-8 result leaves the row
// waiting with no size text.
TEST(ApplyThumbnailResult, ItemDataCodesAndStaleGenerations) {
  struct Case {
    const char* name;
    bool withImage, thumbnailsOn, refuseImages;
    int generation;
    long data;
    int imagesAdded;
    const wchar_t* sizeText;
  };
  const Case cases[] = {
      {"thumbnail made: its image index", true, true, false, 9, 1, 1, L"8 x 6  24 Bit"},
      {"thumbnails off: -1, no image added", true, false, false, 9, kRowDecodedWhileOff, 0, L"8 x 6  24 Bit"},
      {"nothing decoded", false, true, false, 9, kRowNoThumbnail, 0, L""},
      {"no image could be made", true, true, true, 9, kRowNoThumbnail, 0, L"8 x 6  24 Bit"},
      {"a result from before RemoveAllFiles", true, true, false, 8, kRowWaiting, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRows rows;
    rows.rows = {{L"/p/a.jpg", kRowWaiting}};
    rows.refuseImages = c.refuseImages;
    ApplyThumbnailResult(rows, Result(L"/p/a.jpg", 0, c.generation, c.withImage), 9, c.thumbnailsOn);
    EXPECT_EQ(rows.rows[0].data, c.data);
    EXPECT_EQ(rows.imagesAdded, c.imagesAdded);
    EXPECT_EQ(rows.rows[0].sizeText, c.sizeText);
  }
}

}  // namespace
