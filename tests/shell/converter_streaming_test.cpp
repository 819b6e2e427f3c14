// The converter's streamed road (rows decoded straight into the resample) against its
// whole-picture road: the same output, with the crop and canvas that follow the resample.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shell/app/picture_converter.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace imagekit;

// A textured picture whose channels all reach 0 and 255, so that normalising leaves it be.
CxImage FullRangePicture() {
  CxImage picture = imagekit_test::MakeRgbPicture(640, 480);
  for (std::uint32_t x = 0; x < 40; ++x) {
    picture.SetPixelColor(x, 0, RgbQuad{0, 0, 0, 255});
    picture.SetPixelColor(x, 1, RgbQuad{255, 255, 255, 255});
  }
  return picture;
}

TEST(ConverterStreaming, TheStreamedRoadGivesTheWholeRoadsPicture) {
  testsupport::ScratchFolder scratch;
  CxImage picture = FullRangePicture();
  const fs::path png = imagekit_test::WriteTestFile(scratch.path(), "in.png",
                                                    imagekit_test::Encoded(picture, kFormatPng));
  const fs::path jpeg = imagekit_test::WriteTestFile(scratch.path(), "in.jpg",
                                                     imagekit_test::Encoded(picture, kFormatJpeg));
  const struct {
    const char* name;
    std::function<void(ConverterOptions&)> set;
  } sizes[] = {
      {"width with aspect", [](ConverterOptions& o) { o.width = 150, o.aspect = true; }},
      {"smart crop", [](ConverterOptions& o) { o.width = 100, o.height = 100, o.smartCrop = true; }},
      {"canvas", [](ConverterOptions& o) { o.width = 200, o.aspect = true, o.canvasWidth = 260, o.canvasHeight = 260; }},
  };
  for (const fs::path& input : {png, jpeg}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(input.filename().string() + ", " + size.name);
      const auto convert = [&](bool wholeRoad, const std::string& folder) {
        fs::create_directory(scratch.path() / folder);
        ConverterOptions options;
        options.input = input.wstring();
        options.outFolder = (scratch.path() / folder).wstring();
        options.outFormat = L"bmp";
        size.set(options);
        // Normalising needs the whole picture; on this one it changes nothing.
        options.autoBalance = wholeRoad;
        BatchSettings settings;
        EXPECT_TRUE(ConvertPicture(options, settings).converted);
        CxImage written;
        EXPECT_TRUE(written.Load(scratch.path() / folder / "in.bmp", kFormatBmp));
        fs::remove_all(scratch.path() / folder);
        return written;
      };
      const CxImage whole = convert(true, "whole");
      const CxImage streamed = convert(false, "streamed");
      // A JPEG's whole road normalises its reduced decode, whose range may fall a little short.
      EXPECT_TRUE(imagekit_test::SamePixels(whole, streamed, input == png ? 0 : 6));
    }
  }
}

}  // namespace
