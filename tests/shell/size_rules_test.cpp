// The size, crop and canvas rules as one table of cases, each run through the command-line
// converter (a file in, a file out), the window's transform and its preview (a picture in
// memory). Where the roads' rules differ, the table says what each gives. Pictures of
// 4000x3000 are taken at 2000x1500, which gives the same sizes at a quarter of the memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "picture/picture_transform.h"
#include "picture/size_rules.h"
#include "shell/app/picture_converter.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace imagekit;

// Width and height in pixels, unsigned as the picture kit reports them.
struct Size {
  std::uint32_t width, height;
};

// One request in the terms both roads share; percent units and target size exist only in the
// window, and a canvas side given asks for the canvas there (the rule decides whether it runs).
struct Request {
  // 0 in width or height means that side is not requested. The switches are off by default and are
  // turned on by the builders below.
  std::int32_t width = 0, height = 0;
  bool aspect = false, heightPriority = false, switchSides = false, smartCrop = false, notSmaller = false;
  bool widthInPercent = false, heightInPercent = false, targetSize = false;
  std::int32_t canvasWidth = 0, canvasHeight = 0;
  // The canvas colour defaults to opaque white.
  RgbQuad canvasColour{255, 255, 255, 255};
  int interpolation = 1;  // nearest: the sizes do not depend on it, and it is quick
};

// One row of the table: the input size, the request, and the size each road is expected to give.
struct Case {
  const char* name;
  Size picture;
  Request request;
  std::optional<Size> converter, transform, preview;  // none: the road has no such request
  // Only the cases that give a canvas colour check the top-left pixel.
  std::optional<RgbQuad> corner = {};                  // the top-left pixel of converter and transform
};

constexpr RgbQuad kRed{255, 0, 0, 255};
constexpr RgbQuad kWhite{255, 255, 255, 255};

// Box sets only the two sides. Everything else keeps the Request defaults, so the builders below
// nest, as in Aspect(Box(800, 600)).
Request Box(std::int32_t width, std::int32_t height) {
  Request request;
  request.width = width;
  request.height = height;
  return request;
}
// The comma operator sets the flag on the copy and then returns it.
Request Aspect(Request request) { return request.aspect = true, request; }
Request HeightPriority(Request request) { return request.heightPriority = true, request; }
Request SwitchSides(Request request) { return request.switchSides = true, request; }
Request SmartCrop(Request request) { return request.smartCrop = true, request; }
Request NotSmaller(Request request) { return request.notSmaller = true, request; }
Request Percent(Request request, bool width, bool height) {
  return request.widthInPercent = width, request.heightInPercent = height, request;
}
Request TargetSize(Request request) { return request.targetSize = true, request; }
Request Interpolation(Request request, int method) { return request.interpolation = method, request; }
Request Canvas(Request request, std::int32_t width, std::int32_t height, RgbQuad colour = kWhite) {
  return request.canvasWidth = width, request.canvasHeight = height, request.canvasColour = colour, request;
}

// For example, a 1500x2000 portrait with aspect in 1024x768 keeps width 1024 and gets height
// 2000*1024/1500 = 1365.33, truncated to 1365. For the 1279x600 canvas, (1024-600)/2 = 212 rows go
// above and 212 below.
const Case kCases[] = {
    {"landscape in 1024x768 with aspect", {2000, 1500}, Aspect(Box(1024, 768)), Size{1024, 768}, Size{1024, 768},
     Size{1024, 768}},
    {"portrait in 1024x768 with aspect", {1500, 2000}, Aspect(Box(1024, 768)), Size{1024, 1365}, Size{1024, 1365},
     Size{1024, 1365}},
    {"800x600 with aspect", {2000, 1500}, Aspect(Box(800, 600)), Size{800, 600}, Size{800, 600}, Size{800, 600}},
    {"800x600 with aspect and height priority", {2000, 1500}, HeightPriority(Aspect(Box(800, 600))), Size{800, 600},
     Size{800, 600}, Size{800, 600}},
    {"portrait, switched sides, aspect: the transform takes the height first", {1500, 2000},
     SwitchSides(Aspect(Box(800, 600))), Size{600, 800}, Size{450, 600}, Size{600, 800}},
    {"portrait, switched sides without aspect", {1500, 2000}, SwitchSides(Box(800, 600)), Size{600, 800},
     Size{800, 600}, Size{600, 800}},
    {"width alone", {800, 600}, Box(400, 0), Size{400, 600}, Size{800, 600}, Size{800, 600}},
    {"width alone with aspect", {800, 600}, Aspect(Box(400, 0)), Size{400, 300}, Size{400, 300}, Size{400, 300}},
    {"height priority with aspect", {800, 600}, HeightPriority(Aspect(Box(5, 300))), Size{400, 300},
     Size{400, 300}, Size{5, 3}},
    {"do not enlarge", {1600, 1200}, NotSmaller(Box(2000, 1500)), Size{1600, 1200}, Size{1600, 1200},
     Size{1600, 1200}},
    {"smart crop keeps the centre, the odd pixel stays", {1000, 800}, SmartCrop(Box(500, 500)), Size{501, 500},
     Size{501, 500}, Size{501, 500}},
    {"smart crop without a box keeps the picture", {1000, 800}, SmartCrop(Box(0, 0)), Size{1000, 800},
     Size{1000, 800}, Size{1000, 800}},
    {"no size", {1000, 800}, Box(0, 0), Size{1000, 800}, Size{1000, 800}, Size{1000, 800}},
    {"an unknown interpolation resamples with the default", {400, 300}, Interpolation(Aspect(Box(200, 0)), 99),
     Size{200, 150}, Size{200, 150}, Size{200, 150}},
    {"percent of both sides", {400, 300}, Percent(Box(50, 25), true, true), {}, Size{200, 75}, Size{200, 75}},
    {"width in percent, aspect: the height follows the new width", {400, 300},
     Aspect(Percent(Box(50, 0), true, false)), {}, Size{200, 150}, Size{200, 150}},
    {"target-size mode: no resize, crop or canvas", {400, 300},
     TargetSize(Canvas(SmartCrop(Aspect(Box(200, 100))), 800, 800)), {}, Size{400, 300}, Size{400, 300}},
    {"canvas 1280x1024 on 1279x600: fitted to 1280x600, then 212 rows above and below", {1279, 600},
     Canvas(Box(0, 0), 1280, 1024, kRed), Size{1280, 1024}, Size{1280, 1024}, Size{1279, 600}, kRed},
    {"canvas 1280x1024 on 2000x1500: fitted to 1280x960, then 32 rows above and below", {2000, 1500},
     Canvas(Box(0, 0), 1280, 1024, kRed), Size{1280, 1024}, Size{1280, 1024}, Size{2000, 1500}, kRed},
    {"red canvas around a resized picture", {800, 600}, Canvas(Aspect(Box(400, 0)), 800, 600, kRed),
     Size{800, 600}, Size{800, 600}, Size{400, 300}, kRed},
    {"canvas smaller than the picture", {1000, 750}, Canvas(Box(0, 0), 800, 600), Size{800, 600}, Size{800, 600},
     Size{1000, 750}},
    {"odd canvas difference", {101, 100}, Canvas(Box(0, 0), 200, 200), Size{199, 200}, Size{199, 200},
     Size{101, 100}, kWhite},
    {"a canvas side of 0 switches the canvas off", {400, 300}, Canvas(Box(0, 0), 0, 600), Size{400, 300},
     Size{400, 300}, Size{400, 300}},
    {"smart crop wins over the canvas", {1000, 800}, Canvas(SmartCrop(Box(500, 500)), 900, 900), Size{501, 500},
     Size{501, 500}, Size{501, 500}},
};

// A black picture: the kit creates it zeroed.
CxImage Black(Size size) {
  CxImage picture;
  // 24 bits per pixel, with no alpha.
  picture.Create(size.width, size.height, 24);
  return picture;
}

// Only the fields both roads share are copied. Percent units and target size have no converter
// field.
ConverterOptions ConverterOptionsFor(const Request& request) {
  ConverterOptions options;
  options.width = request.width;
  options.height = request.height;
  options.aspect = request.aspect;
  options.heightPriority = request.heightPriority;
  options.switchSides = request.switchSides;
  options.smartCrop = request.smartCrop;
  options.notSmaller = request.notSmaller;
  options.interpolation = request.interpolation;
  options.canvasWidth = request.canvasWidth;
  options.canvasHeight = request.canvasHeight;
  options.canvasColour = request.canvasColour;
  return options;
}

// The window's settings and the resize page's switches for the request.
BatchSettings WindowSettingsFor(const Request& request, picture::ResizeFlags& flags) {
  BatchSettings settings;
  settings.resizeWidth = request.width;
  settings.resizeHeight = request.height;
  settings.widthInPercent = request.widthInPercent;
  settings.heightInPercent = request.heightInPercent;
  settings.useTargetSize = request.targetSize;
  settings.interpolation = request.interpolation;
  // The canvas is asked for when either side is non-zero. The rule then decides whether it runs; a
  // side of 0 switches it off in the table.
  settings.useCanvas = request.canvasWidth != 0 || request.canvasHeight != 0;
  settings.canvasWidth = request.canvasWidth;
  settings.canvasHeight = request.canvasHeight;
  const RgbQuad colour = request.canvasColour;
  // The colour is packed as r + g*256 + b*65536. Red gives 255 and white gives 16777215.
  settings.canvasColor = colour.r + colour.g * 256u + colour.b * 65536u;
  flags = {request.aspect, request.switchSides, request.heightPriority, request.smartCrop, request.notSmaller};
  return settings;
}

::testing::AssertionResult HasSize(const CxImage& picture, Size expected) {
  // On failure the message gives the actual size next to the expected one, so the failing road's
  // size shows in the trace.
  if (picture.GetWidth() == expected.width && picture.GetHeight() == expected.height) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << picture.GetWidth() << "x" << picture.GetHeight() << ", expected "
                                       << expected.width << "x" << expected.height;
}

// The corner is checked only when the case gives one. The centre must never be red, because the
// black picture sits in the middle and red can only come from the canvas.
void ExpectCorner(const CxImage& picture, const Case& c) {
  if (c.corner) {
    EXPECT_EQ(picture.GetPixelColor(0, 0), *c.corner);
  }
  EXPECT_NE(picture.GetPixelColor(picture.GetWidth() / 2, picture.GetHeight() / 2), kRed) << "the picture's centre";
}

TEST(SizeCropCanvasRules, OneTableForTheConverterTheTransformAndThePreview) {
  testsupport::ScratchFolder scratch;
  const fs::path out = scratch.path() / "out";
  fs::create_directory(out);
  // This caches the encoded bytes per input size, so each size is encoded once across all the
  // cases.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> encoded;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.converter) {
      SCOPED_TRACE("converter");
      // Large pictures as JPEG, small ones as BMP; each size encoded once.
      const bool large = std::uint64_t{c.picture.width} * c.picture.height > 1000000;
      auto& bytes = encoded[{c.picture.width, c.picture.height}];
      if (bytes.empty()) {
        CxImage black = Black(c.picture);
        bytes = imagekit_test::Encoded(black, large ? kFormatJpeg : kFormatBmp);
      }
      // The input and its output are removed after each case, so a later case never reads an
      // earlier case's file.
      const fs::path input = imagekit_test::WriteTestFile(scratch.path(), large ? "in.jpg" : "in.bmp", bytes);
      ConverterOptions options = ConverterOptionsFor(c.request);
      options.input = input.wstring();
      options.outFolder = out.wstring();
      options.outFormat = L"bmp";
      BatchSettings settings;
      // Default settings are passed, so the converter's result depends only on the options built
      // from the request.
      const ConverterOutcome outcome = ConvertPicture(options, settings);
      ASSERT_TRUE(outcome.converted) << outcome.error;
      CxImage written;
      // The output is named in.bmp even when the input was in.jpg, because the name takes the
      // input's stem and the outFormat extension.
      ASSERT_TRUE(written.Load(out / "in.bmp", kFormatBmp));
      EXPECT_TRUE(HasSize(written, *c.converter));
      ExpectCorner(written, c);
      fs::remove(input);
      fs::remove(out / "in.bmp");
    }
    // flags is filled in by WindowSettingsFor, together with the settings.
    picture::ResizeFlags flags;
    const BatchSettings settings = WindowSettingsFor(c.request, flags);
    {
      SCOPED_TRACE("transform");
      CxImage picture = Black(c.picture);
      // The picture is changed in place. Resize, crop and canvas all run here, so both the size
      // and the corner are checked.
      picture::TransformPicture(picture, flags, settings);
      EXPECT_TRUE(HasSize(picture, *c.transform));
      ExpectCorner(picture, c);
    }
    {
      SCOPED_TRACE("preview");
      CxImage picture = Black(c.picture);
      // The preview result is checked for size only. The table's preview sizes show it skips the
      // canvas, so there is no corner to check.
      picture::TransformForPreview(picture, flags, settings);
      EXPECT_TRUE(HasSize(picture, *c.preview));
    }
  }
}

// Sizes that 32-bit arithmetic would wrap: the rules compute in 64 bits and clamp, so the
// resample refuses them and the picture stays as it is.
TEST(SizeCropCanvasRules, HugeRequestsNeitherWrapNorResample) {
  // 100000 percent of a 50000-pixel width is 50000000. The product 50000*100000 = 5e9 would not
  // fit in 32 bits. The height, 100000 percent of 3, is 3000.
  picture::ResizeRequest request;
  request.width = 100000;
  request.height = 100000;
  request.widthInPercent = request.heightInPercent = true;
  const picture::NewPictureSize size = picture::TransformResize(request, 50000, 3);
  EXPECT_EQ(size.width, 50000000);
  EXPECT_EQ(size.height, 3000);
  // INT32_MAX percent of 60000 is far past 32 bits, and both rules clamp the width to 2147483647
  // instead of wrapping.
  request.width = 2147483647;
  EXPECT_EQ(picture::TransformResize(request, 60000, 3).width, 2147483647);
  EXPECT_EQ(picture::PreviewResize(request, 60000, 3).width, 2147483647);

  BatchSettings settings;
  settings.resizeWidth = 2147483647;
  settings.resizeHeight = 2147483647;
  settings.widthInPercent = settings.heightInPercent = 1;
  CxImage picture = Black({40, 30});
  // With sizes that large the resample is refused, and the 40x30 picture keeps its size.
  picture::TransformPicture(picture, {}, settings);
  EXPECT_TRUE(HasSize(picture, {40, 30}));
}

}  // namespace
