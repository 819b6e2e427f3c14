// The thumbnail strip's picture of one cell: the file's own size, and a stop that ends an
// outside converter at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "picture/thumbs/strip_layout.h"
#include "picture/thumbs/strip_picture.h"
#include "platform/text.h"
#include "tests/picture/converter_fixtures.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace picture_test;

class StripPictureTest : public ::testing::Test {
 protected:
  // Each test gets its own owner-only runtime folder through XDG_RUNTIME_DIR, so converter work
  // folders land inside the scratch folder.
  void SetUp() override {
    fs::create_directories(scratch_.path() / "run");
    fs::permissions(scratch_.path() / "run", fs::perms::owner_all);
    environment_.Set("XDG_RUNTIME_DIR", (scratch_.path() / "run").string());
  }

  // Each picture is asked for in a 100 by 80 box, with an optional stop flag.
  std::unique_ptr<thumbs::StripPicture> Make(const fs::path& file, const std::atomic<bool>* stop = nullptr) {
    return thumbs::MakeStripPicture({platform::Utf8ToWide(file.string()), 1, 1}, thumbs::StripBox{100, 80},
                                    stop);
  }

  testsupport::ScratchFolder scratch_;
  testsupport::ScopedEnvironment environment_;
};

TEST_F(StripPictureTest, GivesTheFilesOwnSize) {
  if (!HaveTool("cwebp") || !HaveTool("dwebp")) GTEST_SKIP() << "webp is not installed (scripts/setup.sh)";
  // PATH is cut down to the system folders, so the installed webp tools are the ones used.
  environment_.Set("PATH", "/usr/bin:/bin");
  const fs::path png = scratch_.path() / "halves.png";
  WritePng(TwoHalves(64, 48), png);
  const fs::path webp = scratch_.path() / "a.webp";
  std::string log;
  // The 64 x 48 PNG is turned into a lossless WebP to have a known size to check.
  ASSERT_TRUE(RunEncoder("cwebp", {"-quiet", "-lossless", png.string(), "-o", webp.string()}, webp, log)) << log;
  const auto picture = Make(webp);
  ASSERT_TRUE(picture->decoded);
  EXPECT_EQ(picture->width, 64u);  // decoded 200 wide
  EXPECT_EQ(picture->height, 48u);
}

TEST_F(StripPictureTest, AStopEndsARunningConverter) {
  const fs::path bin = scratch_.path() / "bin";
  const fs::path started = scratch_.path() / "converter started";
  fs::create_directories(bin);
  // The fake dwebp creates the marker file and then becomes a 600-second sleep, so it never
  // finishes on its own.
  std::ofstream(bin / "dwebp") << "#!/bin/sh\n: > '" << started.string() << "'\nexec sleep 600\n";
  fs::permissions(bin / "dwebp", fs::perms::owner_all);
  // bin comes first on PATH, so the fake dwebp wins over any installed one.
  environment_.Set("PATH", bin.string() + ":/usr/bin:/bin");
  const fs::path webp = scratch_.path() / "slow.webp";
  // Only the RIFF and WEBP start is real, enough for the WebP path to be chosen.
  std::ofstream(webp) << "RIFFxxxxWEBPVP8 not decoded by the fake converter";

  std::atomic<bool> stop{false};
  std::unique_ptr<thumbs::StripPicture> picture;
  std::thread loader([&] { picture = Make(webp, &stop); });
  // The wait allows up to 1200 * 100 ms = 120 s for the converter to start before the stop is
  // raised.
  for (int i = 0; i < 1200 && !fs::exists(started); ++i) std::this_thread::sleep_for(100ms);
  stop = true;
  loader.join();  // without the stop reaching the converter, this waits for its time limit
  ASSERT_TRUE(fs::exists(started)) << "the fake converter never ran";
  ASSERT_NE(picture, nullptr);
  // A stopped converter still yields a picture object, but one that is not decoded.
  EXPECT_FALSE(picture->decoded);
}

}  // namespace
