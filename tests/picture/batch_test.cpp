// The picture batch on a folder of mixed pictures: output names, every file-exists answer,
// the three ways of one file, EXIF and file times carried over, and a damaged picture that
// fails alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "imagekit/file_bytes.h"
#include "imagekit/format_registry.h"
#include "picture/batch/convert_list.h"
#include "picture/exif/exif_patch.h"
#include "picture/exif/jpeg_exif.h"
#include "picture/image_type.h"
#include "picture/picture_file.h"
#include "services/diagnostic_log.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/picture/converter_fixtures.h"
#include "tests/picture/exif_test_block.h"
#include "tests/picture/psd_test_file.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_tmpfs.h"

namespace {

namespace fs = std::filesystem;
using namespace picture_test;
using picture::FileExistsAnswer;
using Bytes = std::vector<std::uint8_t>;

// kRed is expected where TwoHalves' left half lands and kWhite where transparency is flattened
// onto white.
const RgbQuad kRed{255, 0, 0, 255};
const RgbQuad kBlue{0, 0, 255, 255};
const RgbQuad kWhite{255, 255, 255, 255};
// Set to four hundred days before the run; each source gets this time and each output must carry
// it exactly.
const fs::file_time_type kSourceTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

Bytes Encode(CxImage picture, ImageFormat format) { return imagekit_test::Encoded(picture, format); }

// The pointers stay valid because frames is not changed after they are taken and it outlives
// EncodeFrames.
Bytes Frames(std::vector<CxImage> frames, ImageFormat format) {
  std::vector<const CxImage*> pointers;
  for (const CxImage& frame : frames) pointers.push_back(&frame);
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(imagekit::EncodeFrames(pointers, format, bytes, error)) << error;
  return bytes;
}

// A 64 x 48 JPEG whose EXIF says Orientation 6 and 300 dpi.
Bytes JpegWithOrientation6() {
  // An EXIF block spliced into an encoded 64 x 48 JPEG of two halves.
  return picture::exif::JpegWithExif(Encode(TwoHalves(64, 48), imagekit::kFormatJpeg),
                                     exif_test::ExifBlock(false, 6, 300, 2));
}

// Two paletted 64 x 48 frames; the first is transparent in its top-left 16 x 16 block.
Bytes AnimatedGif() {
  // Frame 0 sets its corner block to index 1, the transparent index, while frame 1 uses index 2,
  // so only the first frame has a hole.
  std::vector<CxImage> frames;
  for (int i = 0; i < 2; ++i) {
    frames.push_back(imagekit_test::MakePalettePicture(64, 48, 8));
    frames.back().SetTransIndex(1);
    for (std::uint32_t y = 0; y < 16; ++y) {
      for (std::uint32_t x = 0; x < 16; ++x) frames.back().SetPixelIndex(x, y, i == 0 ? 1 : 2);
    }
    frames.back().SetFrameDelay(10);
  }
  return Frames(std::move(frames), imagekit::kFormatGif);
}

// Of the three planes of 64 * 48 bytes each, only the first is filled.
Bytes Psd() {
  PsdTestFile psd;
  psd.width = 64;
  psd.height = 48;
  psd.planes.assign(64 * 48 * 3, 0);
  std::fill(psd.planes.begin(), psd.planes.begin() + 64 * 48, 255);  // red
  return psd.Bytes();
}

// Decodes a written file and counts its frames; the test fails if reading or decoding fails.
int Frames(const fs::path& file, ImageFormat format) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(imagekit::ReadFileBytes(file, bytes, error)) << error;
  CxImage image;
  EXPECT_TRUE(image.Decode(bytes, format)) << file;
  return image.GetNumFrames();
}

// A set makes comparisons ignore directory order while still showing any stray temporary file.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The whole diagnostic log, or an empty string if the file does not exist yet.
std::string LogText() {
  std::ifstream log(GetLogFolder() / "ofd_raw.log");
  return std::string(std::istreambuf_iterator<char>(log), {});
}

class PictureBatch : public ::testing::Test {
 protected:
  // Skips the test when an external encoder is missing; the tools folder goes first on PATH so
  // those tools are found.
  void SetUp() override {
    for (const char* tool : {"heif-enc", "cwebp", "dwebp"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh)";
    }
    fs::create_directories(scratch_.path() / "run");
    // The runtime folder gets owner-only permissions before it is named as XDG_RUNTIME_DIR.
    fs::permissions(scratch_.path() / "run", fs::perms::owner_all);
    environment_.Set("XDG_RUNTIME_DIR", (scratch_.path() / "run").string());
    environment_.Set("PATH", std::string(TAMBLET_TOOLS_DIR) + ":/usr/bin:/bin");
    fs::create_directories(in_);
    // The default batch writes into out with the PDF format text and resizes to 32 wide with the
    // aspect kept, so every output is 32 wide.
    batch_.names.destination = scratch_.path() / "out";
    batch_.names.formatText = L"PDF (*.pdf)";
    batch_.pictures.settings.resizeWidth = 32;
    batch_.pictures.resize.keepAspect = true;
  }

  // Target-size mode at the picture's own size; the output folder.
  fs::path TargetSizeOutput() {
    // Turns the resize off so the size limit works on the picture at its own size.
    batch_.pictures.settings.resizeWidth = 0;
    batch_.pictures.resize.keepAspect = false;
    batch_.pictures.settings.useTargetSize = 1;
    const fs::path out = scratch_.path() / "out";
    fs::create_directories(out);
    return out;
  }

  fs::path Write(const std::string& name, const Bytes& bytes) {
    return imagekit_test::WriteTestFile(in_, name, bytes);
  }

  // Every picture kind, each 64 x 48 (the camera file 32 x 32), and one damaged PNG.
  void WriteMixedFolder() {
    // Nine sources in all: eight convertible pictures plus broken.png, which is cut to half its
    // bytes so its decoding fails.
    Write("photo.jpg", JpegWithOrientation6());
    Write("plain.png", Encode(TwoHalves(64, 48), imagekit::kFormatPng));
    Write("anim.gif", AnimatedGif());
    Write("pages.tif", Frames({TwoHalves(64, 48), TwoHalves(64, 48, false, {0, 255, 0, 255})}, imagekit::kFormatTiff));
    Write("layers.psd", Psd());
    fs::copy_file(fs::path(TAMBLET_IMAGEKIT_FIXTURES) / "cfa_32x32.dng", in_ / "camera.dng");
    // halves.png is written beside in_, not inside it, so it is only the encoders' input and never
    // a batch source.
    WritePng(TwoHalves(64, 48), scratch_.path() / "halves.png");
    std::string log;
    ASSERT_TRUE(RunEncoder("heif-enc", {(scratch_.path() / "halves.png").string(), "-o", (in_ / "pic.heic").string()},
                           in_ / "pic.heic", log))
        << log;
    ASSERT_TRUE(RunEncoder("cwebp", {"-quiet", (scratch_.path() / "halves.png").string(), "-o",
                                     (in_ / "pic.webp").string()},
                           in_ / "pic.webp", log))
        << log;
    Bytes broken = Encode(TwoHalves(64, 48), imagekit::kFormatPng);
    broken.resize(broken.size() / 2);
    Write("broken.png", broken);
    // Each source gets kSourceTime, so the outputs' times can be compared against it.
    for (const auto& entry : fs::directory_iterator(in_)) fs::last_write_time(entry.path(), kSourceTime);
  }

  std::vector<fs::path> Sources() const {
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(in_)) sources.push_back(entry.path());
    // Sorted so that ConvertList sees the same order on each run.
    std::sort(sources.begin(), sources.end());
    return sources;
  }

  // Gives every question the same answer and counts how many questions were asked.
  picture::ConvertListTotals Run(FileExistsAnswer answer, int& questions) {
    picture::FileExistsAnswers answers([&](const fs::path&) {
      ++questions;
      return answer;
    });
    // Never set, so the batch runs to the end.
    const std::atomic<bool> stop{false};
    return picture::ConvertList(Sources(), batch_, answers, 2, stop);
  }

  testsupport::ScratchFolder scratch_;
  testsupport::ScopedEnvironment environment_;
  // Initialized after scratch_, which is declared first, so the scratch path already exists here.
  const fs::path in_ = scratch_.path() / "in";
  picture::PictureBatch batch_;
};

// Under the naming rules with the PDF format text, the PSD, DNG and HEIC sources become JPEG and
// the other sources keep their names; broken.png has no output.
const std::set<std::string> kConverted = {"photo.jpg", "plain.png", "anim.gif", "pages.tif",
                                          "layers.jpg", "camera.jpg", "pic.jpg", "pic.webp"};

TEST_F(PictureBatch, MixedFolderWithEveryAnswer) {
  WriteMixedFolder();
  const fs::path reference = scratch_.path() / "reference";
  batch_.names.destination = reference;
  int questions = 0;
  // The reference folder starts empty, so no output exists yet and no question is asked.
  picture::ConvertListTotals totals = Run(FileExistsAnswer::kOverwrite, questions);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(totals.converted, 8);
  EXPECT_EQ(totals.failed, 1);
  EXPECT_EQ(Names(reference), kConverted) << "whole files only: no temporary file left";
  // The failed picture is logged with its source path and the reason it failed.
  EXPECT_NE(LogText().find("ProcessOneFile '" + (in_ / "broken.png").string() + "': decode failed"),
            std::string::npos);

  // Every page transformed; the outputs 32 wide.
  EXPECT_EQ(Frames(reference / "pages.tif", imagekit::kFormatTiff), 2);
  EXPECT_EQ(Frames(reference / "anim.gif", imagekit::kFormatGif), 2);
  for (const char* name : {"pages.tif", "layers.jpg", "pic.jpg", "camera.jpg", "photo.jpg"}) {
    CxImage written;
    ASSERT_TRUE(written.Load(reference / name, ImageTypeOfFile(reference / name))) << name;
    EXPECT_EQ(written.GetWidth(), 32u) << name;
  }
  // The JPEG keeps its block: pixels not turned, so Orientation 6 stays; resolution patched.
  Bytes jpeg;
  std::string error;
  ASSERT_TRUE(imagekit::ReadFileBytes(reference / "photo.jpg", jpeg, error));
  Bytes exif;
  ASSERT_TRUE(picture::exif::ExtractJpegExif(jpeg, exif));
  EXPECT_EQ(picture::exif::ExifOrientation(exif), 6);
  // Every output carries the source's time, including outputs whose format changed.
  for (const std::string& name : kConverted) {
    EXPECT_EQ(fs::last_write_time(reference / name), kSourceTime) << name;
  }

  // The reference run left eight outputs, so per-file answers are asked eight times and All
  // answers once; broken.png never reaches the question.
  const struct {
    FileExistsAnswer answer;
    int questions;
    bool rewritten;  // the damaged output of the first run is written again
    bool renamed;    // the outputs appear as name_new(1).ext
  } cases[] = {
      {FileExistsAnswer::kOverwrite, 8, true, false},  {FileExistsAnswer::kOverwriteAll, 1, true, false},
      {FileExistsAnswer::kRename, 8, false, true},     {FileExistsAnswer::kRenameAll, 1, false, true},
      {FileExistsAnswer::kSkip, 8, false, false},      {FileExistsAnswer::kSkipAll, 1, false, false},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // Each answer gets a fresh copy of the reference, so no run sees another run's outputs.
    const fs::path out = scratch_.path() / ("out" + std::to_string(run++));
    fs::copy(reference, out);
    // plain.png is replaced by text, so a successful Load afterwards proves that the run wrote the
    // output again.
    std::ofstream(out / "plain.png", std::ios::trunc) << "not a picture";
    batch_.names.destination = out;
    questions = 0;
    totals = Run(c.answer, questions);
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(totals.failed, 1);
    // Skip and SkipAll leave all eight outputs skipped, while the overwrite and rename answers
    // convert them.
    EXPECT_EQ(totals.skipped, c.rewritten || c.renamed ? 0 : 8);
    std::set<std::string> expected = kConverted;
    if (c.renamed) {
      for (const std::string& name : kConverted) {
        const fs::path path(name);
        // Rename keeps the originals and adds new names beside them, e.g. photo_new(1).jpg next to
        // photo.jpg.
        expected.insert(path.stem().string() + "_new(1)" + path.extension().string());
      }
    }
    EXPECT_EQ(Names(out), expected);
    CxImage plain;
    // Load succeeds only when this run rewrote plain.png.
    EXPECT_EQ(plain.Load(out / "plain.png", imagekit::kFormatPng), c.rewritten);
  }
}

// GIF to JPEG on white, JPEG with auto-rotate through the general way, and failures that
// touch nothing.
TEST_F(PictureBatch, TheWaysOfOneFile) {
  // JPEG output without resizing, so sizes and pixels can be checked directly.
  batch_.names.formatText = L"JPG (*.jpg) JPEG Bitmap";
  batch_.pictures.settings.resizeWidth = 0;
  batch_.pictures.resize.keepAspect = false;
  const fs::path out = scratch_.path() / "out";
  fs::create_directories(out);
  std::string error;

  ASSERT_TRUE(picture::ProcessOneFile(Write("anim.gif", AnimatedGif()), out / "anim.jpg", batch_.pictures, error))
      << error;
  CxImage white;
  ASSERT_TRUE(white.Load(out / "anim.jpg", imagekit::kFormatJpeg));
  // Point (6, 6) lies inside the first frame's transparent 16 x 16 block.
  EXPECT_TRUE(Near(white.GetPixelColor(6, 6), kWhite, 16)) << "transparent pixels come out white";

  batch_.pictures.settings.autoRotate = 1;
  ASSERT_TRUE(picture::ProcessOneFile(Write("photo.jpg", JpegWithOrientation6()), out / "photo.jpg",
                                      batch_.pictures, error))
      << error;
  CxImage turned;
  ASSERT_TRUE(turned.Load(out / "photo.jpg", imagekit::kFormatJpeg));
  // Orientation 6 turns the 64 x 48 picture into 48 x 64, and the written block then says 1.
  EXPECT_EQ(turned.GetWidth(), 48u);
  EXPECT_EQ(turned.GetHeight(), 64u);
  EXPECT_TRUE(Near(turned.GetPixelColor(24, 4), kRed, 24)) << "the left half turned to the top";
  Bytes jpeg, exif;
  ASSERT_TRUE(imagekit::ReadFileBytes(out / "photo.jpg", jpeg, error));
  ASSERT_TRUE(picture::exif::ExtractJpegExif(jpeg, exif));
  EXPECT_EQ(picture::exif::ExifOrientation(exif), 1);
  batch_.pictures.settings.autoRotate = 0;

  // A damaged JPEG over an existing output, and damaged pages: false, nothing written.
  Bytes damaged = JpegWithOrientation6();
  // Cut to a third, the JPEG cannot be decoded, and the existing old.jpg must survive the failure.
  damaged.resize(damaged.size() / 3);
  std::ofstream(out / "old.jpg") << "old";
  EXPECT_FALSE(picture::ProcessOneFile(Write("damaged.jpg", damaged), out / "old.jpg", batch_.pictures, error));
  Bytes old;
  ASSERT_TRUE(imagekit::ReadFileBytes(out / "old.jpg", old, error));
  EXPECT_EQ(std::string(old.begin(), old.end()), "old");
  Bytes pages = Frames({TwoHalves(64, 48), TwoHalves(64, 48)}, imagekit::kFormatTiff);
  pages.resize(pages.size() / 2);
  EXPECT_FALSE(picture::ProcessOneFile(Write("pages.tif", pages), out / "pages.tif", batch_.pictures, error));
  EXPECT_FALSE(fs::exists(out / "pages.tif"));
  // Only the three expected names appear, so the failed runs left no partial or temporary file.
  EXPECT_EQ(Names(out), (std::set<std::string>{"anim.jpg", "photo.jpg", "old.jpg"}));
}

// An output folder that cannot be made fails each picture, naming the part at fault and why,
// before the picture is converted or written; a file in its place stays as it was.
TEST_F(PictureBatch, AnOutputFolderThatCannotBeMadeIsNamed) {
  Write("plain.png", Encode(TwoHalves(64, 48), imagekit::kFormatPng));
  // A regular file stands where the output folder should be.
  const fs::path file = scratch_.path() / "file";
  std::ofstream(file) << "a file";
  // A 64 KiB tmpfs mounted read-only; its case is added only when the mount worked.
  testsupport::SmallTmpfs readOnly(scratch_.path() / "read-only", 64 * 1024, true);
  struct Case {
    fs::path destination;
    std::string logged;
  };
  std::vector<Case> cases = {{file, "Cannot write into " + file.string() + ": it is not a folder."}};
  if (readOnly.mounted()) {
    cases.push_back({readOnly.path() / "out",
                     "Cannot create folder " + (readOnly.path() / "out").string() + ": Read-only file system."});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    batch_.names.destination = c.destination;
    int questions = 0;
    // With the folder unusable, the single source is counted as failed.
    EXPECT_EQ(Run(FileExistsAnswer::kOverwrite, questions).failed, 1);
    const std::string log = LogText();
    EXPECT_NE(log.find("ConvertListFileJob '" + (in_ / "plain.png").string() + "': " + c.logged), std::string::npos);
    // No ProcessOneFile line names the destination, so the job stopped before any conversion.
    EXPECT_EQ(log.find("ProcessOneFile '" + c.destination.string()), std::string::npos);
  }
  Bytes kept;
  std::string error;
  // The file standing in for the folder is left with its original contents.
  ASSERT_TRUE(imagekit::ReadFileBytes(file, kept, error));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "a file");
}

// A noisy picture: its JPEG stays large at any quality.
CxImage Noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  CxImage image;
  image.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = image.GetRow(y);
    for (std::uint32_t i = 0; i < width * 3; ++i) {
      // A linear congruential step. Each byte takes bits 16 to 23 of the state, so a given seed
      // always gives the same noise.
      seed = seed * 1103515245u + 12345u;
      row[i] = static_cast<std::uint8_t>(seed >> 16);
    }
  }
  return image;
}

// A camera's EXIF thumbnail of 20 to 50 KB.
Bytes NoisyThumbnail() {
  CxImage thumbnail = Noise(200, 150, 7);
  // Noise at quality 90 keeps the thumbnail between 20 and 50 KB, which the test asserts.
  thumbnail.SetJpegQuality(90);
  return Encode(thumbnail, imagekit::kFormatJpeg);
}

// The size limit holds for the file as written, with the camera's EXIF block and its
// thumbnail; a block that leaves no room is not carried.
TEST_F(PictureBatch, TargetSizeHoldsForTheWrittenFileWithItsExif) {
  const Bytes thumbnailJpeg = NoisyThumbnail();
  ASSERT_GT(thumbnailJpeg.size(), 20u * 1024);
  ASSERT_LT(thumbnailJpeg.size(), 50u * 1024);
  CxImage photo = Noise(640, 480, 3);
  const fs::path source = Write("camera.jpg", exif_test::WithExifThumbnail(Encode(photo, imagekit::kFormatJpeg),
                                                                          thumbnailJpeg, 1));
  const fs::path out = TargetSizeOutput();
  // Limits of 50 and 200 KB leave room for the block with its thumbnail, while 20 KB is below the
  // thumbnail alone, so the block is dropped. The 50 and 20 KB limits are each tried both without
  // and with auto-rotate.
  const struct {
    std::int32_t targetKB;
    std::uint8_t autoRotate;  // 1 takes the general road instead of JPEG to JPEG
    bool exifKept;
  } cases[] = {{50, 0, true}, {50, 1, true}, {20, 0, false}, {20, 1, false}, {200, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.targetKB << " KB, autoRotate " << int{c.autoRotate});
    batch_.pictures.settings.targetSizeKB = c.targetKB;
    batch_.pictures.settings.autoRotate = c.autoRotate;
    std::string error;
    ASSERT_TRUE(picture::ProcessOneFile(source, out / "camera.jpg", batch_.pictures, error)) << error;
    Bytes written, exif;
    ASSERT_TRUE(imagekit::ReadFileBytes(out / "camera.jpg", written, error));
    // The limit covers the whole written file, EXIF block included.
    EXPECT_LE(written.size(), std::size_t(c.targetKB) * 1024);
    EXPECT_EQ(picture::exif::ExtractJpegExif(written, exif), c.exifKept);
    CxImage back;
    // The written file must still decode.
    EXPECT_TRUE(back.Decode(written, imagekit::kFormatJpeg));
  }
}

// Pixels stored turned never lose their orientation to the size limit: a block that leaves no
// room gives way to one holding the orientation alone.
TEST_F(PictureBatch, TargetSizeKeepsTheOrientationOfTurnedPixels) {
  const Bytes thumbnailJpeg = NoisyThumbnail();
  const fs::path out = TargetSizeOutput();
  // Without auto-rotate the pixels stay as stored, so the block shrinks to one of at most 40 bytes
  // holding only orientation 6, and the picture stays wider than tall. With auto-rotate the pixels
  // are turned, leaving the picture taller than wide, and no block remains.
  const struct {
    std::uint32_t width, height;
    std::int32_t targetKB;
    std::uint8_t autoRotate;
    int orientationKept;  // 0: no block
    bool wider;           // the written picture is wider than tall
  } cases[] = {
      {640, 480, 20, 0, 6, true},   // the block gives way to the orientation alone
      {640, 480, 20, 1, 0, false},  // turned by the settings
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.targetKB << " KB, autoRotate "
                                    << int{c.autoRotate});
    batch_.pictures.settings.targetSizeKB = c.targetKB;
    batch_.pictures.settings.autoRotate = c.autoRotate;
    // The source is written anew for each case under the same name.
    const fs::path source = Write("turned.jpg", exif_test::WithExifThumbnail(
                                                    Encode(Noise(c.width, c.height, 3), imagekit::kFormatJpeg),
                                                    thumbnailJpeg, 6));
    std::string error;
    ASSERT_TRUE(picture::ProcessOneFile(source, out / "turned.jpg", batch_.pictures, error)) << error;
    Bytes written, exif;
    ASSERT_TRUE(imagekit::ReadFileBytes(out / "turned.jpg", written, error));
    EXPECT_LE(written.size(), std::size_t(c.targetKB) * 1024);
    const bool hasExif = picture::exif::ExtractJpegExif(written, exif);
    // A missing block counts as orientation 0 for the comparison.
    EXPECT_EQ(hasExif ? picture::exif::ExifOrientation(exif) : 0, c.orientationKept);
    if (hasExif) {
      EXPECT_LE(exif.size(), 40u);
    }
    CxImage back;
    ASSERT_TRUE(back.Decode(written, imagekit::kFormatJpeg));
    EXPECT_EQ(back.GetWidth() > back.GetHeight(), c.wider);
  }
}

}  // namespace
