// EML to PDF, one message, a batch and a combined batch, when the disk fills or the run is
// killed at the rename: whole files or the older copies, failures that name the cause, the
// file and the count, and no temporary file after the next run. Relative output paths.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "emlconv/eml_convert.h"
#include "mail/helpers/pdf_joiner.h"
#include "mail/log/eml_log.h"
#include "platform/aside_file.h"
#include "platform/text.h"
#include "tests/emlconv/golden_folder.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/syscall_gate.h"

namespace fs = std::filesystem;
using testsupport::GatedCall;
using testsupport::GateVerdict;

namespace eml_output_safety {
namespace {

using namespace quillfen;
using emlconvtest::kGoldenFolder;

// Planted as the prior content of each output; any output still holding exactly this text was not
// replaced.
constexpr char kOlder[] = "older copy";
const fs::path kInputs[] = {kGoldenFolder / "plain.eml", kGoldenFolder / "related.eml",
                            kGoldenFolder / "alternative.eml"};

std::wstring Wide(const fs::path& path) { return platform::Utf8ToWide(path.string()); }

// Temporaries carry .tmp- in their names, as the stale name built below does.
bool IsTemporary(const fs::path& path) { return path.filename().string().find(".tmp-") != std::string::npos; }

std::size_t TemporariesIn(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += IsTemporary(entry.path());
  return count;
}

// A process id that no process holds: a child that has ended and was reaped.
pid_t EndedProcess() {
  // The child exits at once and waitpid reaps it, so its id is held by no process, and a temporary
  // named with it counts as stale.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Selects the entry point Convert uses: one message, a per-file batch, or a combined batch into
// all.pdf.
enum class Road { kOne, kBatch, kCombined };

class EmlOutputSafetyTest : public ::testing::Test {
 protected:
  EmlOutputSafetyTest() : converter_(tools_) {
    // 200 pages make each PDF big enough to fill the small disks below, and a whole file is
    // recognised by counting at least 200 pages.
    converter_.Behave({.writePdf = true, .pdfPages = 200});  // about 55 KB
  }

  // Converts the inputs to PDF: the first alone into folder/plain.pdf, all of them into the
  // folder, or all into folder/all.pdf.
  bool Convert(Road road, const fs::path& folder, EmlOutputFormat format = EmlOutputFormat::Pdf) {
    EmlConvertOptions options;
    options.format = static_cast<std::uint32_t>(format);
    options.combine = road == Road::kCombined ? 1 : 0;
    const std::wstring tool = Wide(converter_.tool());
    std::vector<std::wstring> paths;
    for (const fs::path& input : inputs_) paths.push_back(Wide(input));
    std::vector<const wchar_t*> list;
    for (const std::wstring& path : paths) list.push_back(path.c_str());
    bool converted = false;
    if (road == Road::kOne) {
      // Only the first input is converted, under its stem with .pdf.
      converted = ConvertEmlFile(list[0], Wide(folder / OutputNames(road)[0]).c_str(), &options, tool.c_str());
    } else {
      const fs::path output = road == Road::kCombined ? folder / "all.pdf" : folder;
      converted = ConvertEmlBatch(list.data(), static_cast<int>(list.size()), Wide(output).c_str(), &options,
                                  tool.c_str());
    }
    // Copied right after the call, because the next call replaces the last error.
    error_ = GetEmlLastError();
    return converted;
  }

  // The inputs' PDF names: the first one's, each one's, or "all.pdf".
  std::vector<std::string> OutputNames(Road road) const {
    if (road == Road::kCombined) return {"all.pdf"};
    std::vector<std::string> names;
    for (const fs::path& input : inputs_) names.push_back(input.stem().string() + ".pdf");
    if (road == Road::kOne) names.resize(1);
    return names;
  }

  void PlantOlderCopies(Road road, const fs::path& folder) {
    fs::create_directories(folder);
    // The temporary stream writes the marker and closes at the end of the statement, before any
    // conversion runs.
    for (const std::string& name : OutputNames(road)) std::ofstream(folder / name) << kOlder;
  }

  // Every output is the older copy or a whole PDF; returns how many are new.
  int CountNewCheckingTheRest(Road road, const fs::path& folder) const {
    int fresh = 0;
    for (const std::string& name : OutputNames(road)) {
      // An untouched output still holds the marker exactly; anything else must be a complete PDF.
      if (testsupport::ReadFileBytes(folder / name) == kOlder) continue;
      EXPECT_GE(CountPdfPages(folder / name), 200) << name << " is not whole";
      ++fresh;
    }
    return fresh;
  }

  // Three messages with CJK subjects, sun1.eml to sun3.eml, as the inputs.
  void UseCjkInputs() {
    inputs_.clear();
    for (const char* name : {"sun1", "sun2", "sun3"}) {
      inputs_.push_back(runtime_.path() / (std::string(name) + ".eml"));
      // Binary mode keeps the message's CRLF line ends as written.
      std::ofstream(inputs_.back(), std::ios::binary)
          << "From: a@example.org\r\nSubject: =?UTF-8?B?5pel5pys6Kqe?=\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
    }
  }

  testsupport::ScratchRuntimeFolder runtime_;
  // The comma operator creates the tools folder before the path is stored, so it exists when
  // converter_ is built from it; tools_ must stay declared after runtime_ and before converter_.
  fs::path tools_ = (fs::create_directories(runtime_.path() / "tools"), runtime_.path() / "tools");
  testsupport::FakeConverter converter_;
  std::vector<fs::path> inputs_{std::begin(kInputs), std::end(kInputs)};
  std::string error_;
};

TEST_F(EmlOutputSafetyTest, AFullDiskFailsNamingTheFileTheCauseAndTheCountAndKeepsOlderCopies) {
  const struct {
    const char* name;
    Road road;
    std::size_t diskBytes;
    const char* failingName;
    const char* tail;  // after the note that the older copy stayed
  } cases[] = {
      {"one message", Road::kOne, 32 * 1024, "plain.pdf", ""},
      {"a batch", Road::kBatch, 96 * 1024, "related.pdf", " 1 of 3 messages converted; stopped at "},
      {"a combined batch", Road::kCombined, 32 * 1024, "all.pdf", ""},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case mounts its own disk, so a disk filled by one case does not affect the next.
    testsupport::SmallTmpfs tmpfs(runtime_.path() / ("mount" + std::to_string(++caseNumber)), c.diskBytes);
    if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
    const fs::path folder = tmpfs.path() / "out";
    PlantOlderCopies(c.road, folder);
    EXPECT_FALSE(Convert(c.road, folder));
    const std::string failed = (folder / c.failingName).string();
    // With 96 KB, one PDF of about 55 KB fits but the next one's temporary does not, so plain.pdf
    // is replaced, related.pdf fails and the count reads 1 of 3; at 32 KB no PDF fits at all.
    std::string expected = "Cannot write " + failed + ": No space left on device. The existing file " + failed +
                           " was not replaced." + c.tail;
    if (c.road == Road::kBatch) expected += kInputs[1].string() + ".";
    EXPECT_EQ(error_, expected);
    // Only the batch replaces one output; every other output keeps its older copy.
    EXPECT_EQ(CountNewCheckingTheRest(c.road, folder), c.road == Road::kBatch ? 1 : 0);
    // The temporary of the failed write must be removed, not left beside the output.
    EXPECT_EQ(TemporariesIn(folder), 0u);
  }
}

// The work folder on a full disk, the output on one with room: the failure names the work
// folder's file that could not be written and why.
TEST_F(EmlOutputSafetyTest, AFullWorkFolderIsNamedWithTheCause) {
  // Default options, used only by the HTML page case.
  EmlConvertOptions options;
  const std::wstring tool = Wide(converter_.tool());
  const struct {
    const char* name;
    std::function<bool(const fs::path& disk)> run;
    const char* failure;  // before the work file's name
    const char* workFile;
  } cases[] = {
      {"one message", [&](const fs::path&) { return Convert(Road::kOne, runtime_.path() / "out"); }, "Cannot write ",
       "index.html"},
      {"a combined batch", [&](const fs::path&) { return Convert(Road::kCombined, runtime_.path() / "out"); },
       "Cannot write combined HTML chunk. Cannot write ", "part_0000.html"},
      // The page's own folder is full too: its copy for the converter goes to the work folder.
      {"an HTML page", [&](const fs::path& disk) {
         const bool converted = ConvertHtmlFile(Wide(disk / "page.html").c_str(),
                                                Wide(runtime_.path() / "out" / "page.pdf").c_str(), &options,
                                                tool.c_str());
         error_ = GetEmlLastError();
         return converted;
       }, "Cannot write the page for the PDF converter. Cannot write ", "page.html"},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SmallTmpfs tmpfs(runtime_.path() / ("work" + std::to_string(++caseNumber)), 64 * 1024);
    if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
    testsupport::ScopedEnvironment environment;
    // The work folder lives under XDG_RUNTIME_DIR, so pointing it at the small mount puts the work
    // files on the full disk while the outputs go to runtime_.
    environment.Set("XDG_RUNTIME_DIR", tmpfs.path().string());
    std::ofstream(tmpfs.path() / "page.html") << "<p>page</p>";
    // page.html is written first; the filler then takes the rest of the mount, leaving no room for
    // any work file.
    std::ofstream(tmpfs.path() / "filler") << std::string(64 * 1024, 'x');

    EXPECT_FALSE(c.run(tmpfs.path()));
    const std::string workFolder = (tmpfs.path() / "kestrelvan" / "Quillfen").string();
    // The message must start with the step's own text and a path inside the work folder.
    EXPECT_EQ(error_.rfind(c.failure + workFolder + "/", 0), 0u) << error_;
    EXPECT_NE(error_.find(std::string("/") + c.workFile + ": No space left on device."), std::string::npos) << error_;
  }
}

// Pages with CJK text whose text layer cannot be rewritten: the converter's whole PDF is kept;
// on a disk that takes nothing more from then on, the older copies stay and the failure counts.
TEST_F(EmlOutputSafetyTest, ATextLayerThatCannotBeRewrittenKeepsTheConverterPdf) {
  // radicalTextLayer makes the converter's PDF carry a text layer that the library tries to
  // rewrite; the gate below makes those rewrites fail.
  converter_.Behave({.writePdf = true, .pdfPages = 200, .radicalTextLayer = true});
  UseCjkInputs();
  // Every run gets the same converter PDF, so each new output can be compared with it byte for
  // byte.
  const std::string converted = testsupport::ReadFileBytes(converter_.pdf());
  const struct {
    const char* name;
    Road road;
    bool diskFull;
    int fresh;
  } cases[] = {
      {"one message", Road::kOne, false, 1},
      {"a batch", Road::kBatch, false, 3},
      {"a batch on a disk that fills at the first rewrite", Road::kBatch, true, 1},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = runtime_.path() / ("cjk" + std::to_string(++caseNumber));
    const fs::path resultFile = runtime_.path() / "result.txt";
    PlantOlderCopies(c.road, folder);
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          const bool done = Convert(c.road, folder);
          std::ofstream(resultFile) << error_;
          return done ? 0 : 1;
        },
        testsupport::RefuseTextLayerRewrites(folder, c.diskFull));
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    const std::string error = testsupport::ReadFileBytes(resultFile);
    // A refused rewrite alone does not fail the run, because the converter's PDF is kept; only the
    // full disk makes it fail.
    EXPECT_EQ(run.exitCode, c.diskFull ? 1 : 0) << error;
    int fresh = 0;
    for (const std::string& name : OutputNames(c.road)) {
      const std::string found = testsupport::ReadFileBytes(folder / name);
      if (found == kOlder) continue;
      EXPECT_TRUE(found == converted) << name << " is not the converter's PDF";
      ++fresh;
    }
    EXPECT_EQ(fresh, c.fresh);
    EXPECT_EQ(TemporariesIn(folder), 0u);
    if (c.diskFull) {
      // sun2 is the second input; sun1 was written before the disk filled, which gives 1 of 3.
      const std::string failed = (folder / "sun2.pdf").string();
      EXPECT_NE(error.find(" The existing file " + failed + " was not replaced. 1 of 3 messages converted; stopped at " +
                           inputs_[1].string() + "."),
                std::string::npos)
          << error;
    }
  }
}

// A combined batch renders parts in the work folder: a text layer that cannot be rewritten is
// noted for the combined PDF, not for the part.
TEST_F(EmlOutputSafetyTest, TheTextLayerNoteOfACombinedBatchNamesItsPdf) {
  converter_.Behave({.writePdf = true, .radicalTextLayer = true});
  UseCjkInputs();
  const fs::path folder = runtime_.path() / "combined";
  const fs::path notesFile = runtime_.path() / "notes.txt";
  fs::create_directories(folder);
  const testsupport::GatedRun run = testsupport::RunGated(
      [&] {
        // static, so the callback lambda can reach it without a capture.
        static std::string notes;
        SetEmlLogCallback([](const char*, const char* line) { notes += std::string(line) + "\n"; });
        const bool done = Convert(Road::kCombined, folder);
        std::ofstream(notesFile) << notes;
        return done ? 0 : 1;
      },
      [](const GatedCall& call) {
        // The rewrite of a part's text layer, aside of the part in the job folder.
        const bool rewrite = call.kind == GatedCall::Kind::kWrite && call.path.find("/Quillfen/") != std::string::npos &&
                             call.path.find(".pdf.tmp-") != std::string::npos && testsupport::MadeByThisProgram(call);
        return rewrite ? GateVerdict::Fail(ENOSPC) : GateVerdict::GoOn();
      });
  if (!run.available) GTEST_SKIP() << run.unavailableReason;
  EXPECT_EQ(run.exitCode, 0);
  const std::string notes = testsupport::ReadFileBytes(notesFile);
  const auto count = [&](const std::string& text) {
    std::size_t found = 0;
    for (std::size_t at = notes.find(text); at != std::string::npos; at = notes.find(text, at + 1)) ++found;
    return found;
  };
  // At least one note names all.pdf in the output folder, together with the failed write.
  EXPECT_GE(count("quillfen: The text layer of " + (folder / "all.pdf").string() + " keeps its radicals: Cannot write "),
            1u)
      << notes;
  // Every text-layer note names all.pdf, so no note names a part file.
  EXPECT_EQ(count("The text layer of "), count("The text layer of " + (folder / "all.pdf").string())) << notes;
}

TEST_F(EmlOutputSafetyTest, AKillAtTheRenameKeepsTheOlderCopyAndTheNextRunCleansUp) {
  for (const Road road : {Road::kOne, Road::kBatch, Road::kCombined}) {
    const fs::path folder = runtime_.path() / ("killed" + std::to_string(static_cast<int>(road)));
    SCOPED_TRACE(folder.filename().string());
    PlantOlderCopies(road, folder);
    // The rename onto the last output is killed, so in a batch the two earlier outputs are already
    // replaced while this one keeps its older copy.
    const fs::path killedAt = folder / OutputNames(road).back();
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] { return Convert(road, folder) ? 0 : 1; },
        [&](const GatedCall& call) {
          const bool kill = call.kind == GatedCall::Kind::kRename && fs::path(call.path) == killedAt;
          return kill ? GateVerdict::Kill() : GateVerdict::GoOn();
        });
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    // The kill must have happened, or the checks that follow would prove nothing.
    ASSERT_TRUE(run.killed);
    EXPECT_EQ(testsupport::ReadFileBytes(killedAt), kOlder);
    EXPECT_EQ(CountNewCheckingTheRest(road, folder), road == Road::kBatch ? 2 : 0);
    // The killed run leaves its temporary behind.
    EXPECT_GE(TemporariesIn(folder), 1u);

    // A new run removes the leftover temporary and replaces every output.
    EXPECT_TRUE(Convert(road, folder)) << error_;
    EXPECT_EQ(TemporariesIn(folder), 0u);
    EXPECT_EQ(CountNewCheckingTheRest(road, folder), static_cast<int>(OutputNames(road).size()));
  }
}

TEST_F(EmlOutputSafetyTest, TemporariesOfEndedProcessesBesideOutputsAndPagesAreRemoved) {
  // Follows the shape of AsideName but uses the id of an ended process, so cleanup treats the file
  // as stale.
  const std::string staleName = ".plain.pdf.tmp-" + std::to_string(EndedProcess()) + "-7.pdf";
  const std::string ownName = platform::AsideName("plain.pdf", 7, ".pdf");  // this process runs
  const fs::path folder = runtime_.path() / "stale";
  const fs::path pages = runtime_.path() / "pages";
  fs::create_directories(folder);
  fs::create_directories(pages);
  const auto plant = [&] {
    // Both folders get a stale and a live temporary before each case, because an earlier case may
    // have removed the stale one.
    for (const fs::path& where : {folder, pages}) {
      std::ofstream(where / staleName) << "short";
      std::ofstream(where / ownName) << "in use";
    }
  };
  const std::wstring tool = Wide(converter_.tool());
  EmlConvertOptions options;
  const struct {
    const char* name;
    std::function<bool()> run;
    fs::path cleaned;
  } cases[] = {
      {"one message", [&] { return Convert(Road::kOne, folder); }, folder},
      {"a batch", [&] { return Convert(Road::kBatch, folder); }, folder},
      {"a combined batch", [&] { return Convert(Road::kCombined, folder); }, folder},
      {"an HTML file's output", [&] {
         // Writes the page that the next case converts again.
         std::ofstream(pages / "page.html") << "<p>page</p>";
         return ConvertHtmlFile(Wide(pages / "page.html").c_str(), Wide(folder / "page.pdf").c_str(), &options,
                                tool.c_str());
       }, folder},
      {"an HTML file's own folder", [&] {
         return ConvertHtmlFile(Wide(pages / "page.html").c_str(), Wide(folder / "page.pdf").c_str(), &options,
                                tool.c_str());
       }, pages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plant();
    EXPECT_TRUE(c.run()) << GetEmlLastError();
    // The stale temporary goes, while the one named with this process's id stays because its owner
    // is still running.
    EXPECT_FALSE(fs::exists(c.cleaned / staleName));
    EXPECT_TRUE(fs::exists(c.cleaned / ownName));
  }
}

TEST_F(EmlOutputSafetyTest, RelativeOutputPagesAndConverterPathsAreTheCallersOwn) {
  const fs::path before = fs::current_path();
  // Changes the working folder so that relative paths resolve against runtime_; it is restored
  // before any check runs.
  fs::current_path(runtime_.path());
  fs::create_directories("relative out");
  fs::create_directories("pages");
  std::ofstream("pages/page.html") << "<p>page</p>";
  EmlConvertOptions options;
  // The converter path is relative too, so it must also resolve against the working folder.
  const std::wstring tool = Wide(converter_.tool().lexically_relative(runtime_.path()));
  const bool message =
      ConvertEmlFile(Wide(kInputs[0]).c_str(), L"relative out/plain.pdf", &options, tool.c_str());
  const std::string messageError = GetEmlLastError();
  const bool page = ConvertHtmlFile(L"pages/page.html", L"relative out/page.pdf", &options, tool.c_str());
  const std::string pageError = GetEmlLastError();
  // An output named without a folder goes to the working folder.
  const bool bare = ConvertHtmlFile(L"pages/page.html", L"bare.pdf", &options, tool.c_str());
  const std::string bareError = GetEmlLastError();
  fs::current_path(before);
  EXPECT_TRUE(message) << messageError;
  EXPECT_TRUE(page) << pageError;
  EXPECT_TRUE(bare) << bareError;
  // Each output is the converter's 200-page PDF, found under runtime_ after the working folder has
  // been restored.
  EXPECT_EQ(CountPdfPages(runtime_.path() / "bare.pdf"), 200);
  EXPECT_EQ(CountPdfPages(runtime_.path() / "relative out" / "plain.pdf"), 200);
  EXPECT_EQ(CountPdfPages(runtime_.path() / "relative out" / "page.pdf"), 200);
}

}  // namespace
}  // namespace eml_output_safety
