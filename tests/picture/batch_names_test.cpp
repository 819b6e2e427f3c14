// The picture batch's output names and its file-exists answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "picture/batch/file_exists_answers.h"
#include "picture/batch/output_names.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using picture::FileExistsAnswer;

// Sets only the destination and the format text. The default text names PDF, so picture sources
// keep a writable extension of their own or become JPEG, as the cases below show.
picture::OutputNameOptions Names(const fs::path& destination, const wchar_t* formatText = L"PDF (*.pdf)") {
  picture::OutputNameOptions options;
  options.destination = destination;
  options.formatText = formatText;
  return options;
}

TEST(BatchOutputNames, FolderAffixesCaseAndTheWrittenFormatsExtension) {
  // The comma operator applies the change to a copy of the options and then returns that copy, so
  // each case reads as one expression.
  const auto with = [](picture::OutputNameOptions options, auto change) { return change(options), options; };
  const struct {
    const char* name;
    const char* source;
    picture::OutputNameOptions options;
    const char* expected;
  } cases[] = {
      {"prefix, suffix, lower case: the folders keep their case", "/In/Photo.JPG",
       with(Names("/Out"), [](auto& o) { o.usePrefix = o.useSuffix = true, o.prefix = L"small_", o.suffix = L"_v2",
                                          o.caseMode = 1; }),
       "/Out/small_photo_v2.jpg"},
      {"upper case", "/In/Photo.jpg", with(Names("/Out"), [](auto& o) { o.caseMode = 2; }), "/Out/PHOTO.JPG"},
      {"affixes switched off", "/in/a.png",
       with(Names("/out"), [](auto& o) { o.prefix = L"x", o.suffix = L"y"; }), "/out/a.png"},
      {"into the source's folder", "/in/A/b.png",
       with(Names("/out"), [](auto& o) { o.intoSourceFolder = o.useFolderStructure = true; }), "/in/A/b.png"},
      {"the source's folders below the destination", "/In/A/b.png",
       with(Names("/Out"), [](auto& o) { o.useFolderStructure = true; }), "/Out/In/A/b.png"},
      {"dot-dot cannot climb out of the destination", "/In/../A/./b.png",
       with(Names("/Out"), [](auto& o) { o.useFolderStructure = true; }), "/Out/A/b.png"},
      {"a named picture format", "/in/b.png", Names("/out", L"JPG (*.jpg) JPEG Bitmap"), "/out/b.jpg"},
      {"WebP's extension is whole", "/in/b.png", Names("/out", L"WEBP (*.webp) WebP Image"), "/out/b.webp"},
      {"TIFF", "/in/b.png", Names("/out", L"TIF (*.tif) TIFF Bitmap"), "/out/b.tif"},
      {"a named format that cannot be written becomes JPEG", "/in/b.png", Names("/out", L"ICO (*.ico) Icon"),
       "/out/b.jpg"},
      {"the source's own extension when it stands for the written format", "/in/a.jpeg", Names("/out"),
       "/out/a.jpeg"},
      {"the same in upper case", "/in/a.TIFF", Names("/out"), "/out/a.TIFF"},
      {"HEIC becomes JPEG", "/in/a.heic", Names("/out"), "/out/a.jpg"},
      {"camera RAW becomes JPEG", "/in/a.nef", Names("/out"), "/out/a.jpg"},
      {"PSD becomes JPEG", "/in/a.psd", Names("/out"), "/out/a.jpg"},
      {"AVIF becomes JPEG", "/in/a.avif", Names("/out"), "/out/a.jpg"},
      {"WebP stays WebP", "/in/a.webp", Names("/out"), "/out/a.webp"},
      {"no extension", "/in/README", Names("/out"), "/out/README.jpg"},
      {"a mailbox takes the mail format", "/in/box.PST",
       with(Names("/out"), [](auto& o) { o.pstFormat = 1; }), "/out/box.html"},
  };
  // The case name rides on each failure message, so a failing case can be told apart from the
  // others.
  for (const auto& c : cases) {
    EXPECT_EQ(picture::BuildOutputPath(c.source, c.options), fs::path(c.expected)) << c.name;
  }
  EXPECT_EQ(picture::OutputExtensionForType(0), ".pdf");
  EXPECT_EQ(picture::OutputExtensionForType(2), ".txt");
  EXPECT_EQ(picture::OutputExtensionForType(7), ".pdf");
}

TEST(BatchOutputNames, FreeNamesAndWhatCountsAsExisting) {
  testsupport::ScratchFolder scratch;
  const fs::path b = scratch.path() / "b.png";
  std::ofstream(b) << "x";
  // The free name adds _new(N) to the stem with the lowest N not on disk: b_new(1) first, then
  // b_new(2) once b_new(1) exists.
  EXPECT_EQ(picture::MakeUniqueOutputName(b), scratch.path() / "b_new(1).png");
  std::ofstream(scratch.path() / "b_new(1).png") << "x";
  EXPECT_EQ(picture::MakeUniqueOutputName(b), scratch.path() / "b_new(2).png");

  // A link to nothing holds its name too; a folder as well.
  fs::create_symlink(scratch.path() / "nowhere", scratch.path() / "link.png");
  fs::create_directory(scratch.path() / "folder.png");
  // A dangling link and a folder both count as existing, so neither name would be taken for an
  // output.
  EXPECT_TRUE(picture::OutputFileExists(scratch.path() / "link.png"));
  EXPECT_TRUE(picture::OutputFileExists(scratch.path() / "folder.png"));
  EXPECT_FALSE(picture::OutputFileExists(scratch.path() / "free.png"));
}

// Plain answers are asked once per file, three times in all. The All answers are asked once and
// then reused for the two later files without calling back.
TEST(FileExistsAnswers, EachAnswerAndThoseForAll) {
  const fs::path existing = "/out/a.png";
  const struct {
    FileExistsAnswer answer;
    std::optional<fs::path> resolved;
    int questionsForThreeFiles;
  } cases[] = {
      {FileExistsAnswer::kOverwrite, existing, 3},
      {FileExistsAnswer::kOverwriteAll, existing, 1},
      {FileExistsAnswer::kRename, fs::path("/out/a_new(1).png"), 3},
      {FileExistsAnswer::kRenameAll, fs::path("/out/a_new(1).png"), 1},
      {FileExistsAnswer::kSkip, std::nullopt, 3},
      {FileExistsAnswer::kSkipAll, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    int questions = 0;
    // The callback checks that it is asked about the existing path, and it counts each question.
    picture::FileExistsAnswers answers([&](const fs::path& path) {
      EXPECT_EQ(path, existing);
      ++questions;
      return c.answer;
    });
    // Rename yields a_new(1) on all three calls, and Skip yields no path at all.
    for (int file = 0; file < 3; ++file) EXPECT_EQ(answers.Resolve(existing), c.resolved);
    EXPECT_EQ(questions, c.questionsForThreeFiles);
  }
}

// Jobs on several threads: one question at a time, and an answer for all given to one job
// holds for the jobs waiting behind it.
TEST(FileExistsAnswers, OneQuestionAtATime) {
  // asking counts the callbacks running at once and most keeps the peak of that count; a peak of 1
  // shows the questions never overlapped.
  std::atomic<int> asking{0}, most{0}, questions{0};
  picture::FileExistsAnswers answers([&](const fs::path&) {
    most = std::max(most.load(), ++asking);
    // The sleep holds each question open long enough for another thread to overlap it, if Resolve
    // allowed that.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --asking;
    // The first question answers overwrite, so the next job asks again; the second answers
    // skip-all, so the four jobs still waiting resolve without asking and questions ends at 2.
    return ++questions == 2 ? FileExistsAnswer::kSkipAll : FileExistsAnswer::kOverwrite;
  });
  std::vector<std::thread> jobs;
  // Six jobs all ask about the same path at once.
  for (int i = 0; i < 6; ++i) jobs.emplace_back([&] { answers.Resolve("/out/a.png"); });
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(questions, 2);
}

}  // namespace
