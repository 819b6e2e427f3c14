/*
 * Drives the public conversion entry points (single message, HTML page, per-file and combined
 * batches, and the sender, subject and preview getters) against golden messages. A FakeConverter
 * is built in a scratch tools folder and records the arguments of every run. Each test builds
 * options through the fixture, calls an entry point, and then checks the boolean result, the exact
 * text of GetEmlLastError, the files in the scratch output folder, and the job_ folders in the
 * work temp folder. Errors are reported only through GetEmlLastError, so each check reads it right
 * after its own call.
 */
#include "emlconv/eml_convert.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <thread>
#include <atomic>

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/pdf_joiner.h"
#include "mail/helpers/work_folder.h"
#include "platform/text.h"
#include "tests/emlconv/golden_folder.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/syscall_gate.h"

namespace {
using namespace quillfen;
namespace fs = std::filesystem;

using emlconvtest::kGoldenFolder;

// The entry points take wide strings, so paths are converted from their UTF-8 form.
std::wstring Wide(const fs::path& path) { return platform::Utf8ToWide(path.string()); }
std::wstring Golden(const char* name) { return Wide(kGoldenFolder / name); }

// Lists the job_ folders in the work temp folder; tests compare the list before and after a
// conversion to show that each run removes the folder it made.
std::vector<fs::path> JobFolders() {
  std::vector<fs::path> jobs;
  platform::FolderFault fault;
  for (const auto& entry : fs::directory_iterator(GetWorkTempFolder(fault))) {
    // rfind at position 0 only tests whether the name starts with job_.
    if (entry.path().filename().string().rfind("job_", 0) == 0) jobs.push_back(entry.path());
  }
  return jobs;
}

std::string ReadText(const fs::path& path) {
  std::string text;
  ReadFileBytes(path, text);
  return text;
}

class EmlConvertTest : public ::testing::Test {
 protected:
  // tool_ is read from converter_, and converter_ is built in tools_, so the members must stay
  // declared in the order tools_, out_, converter_, tool_, because members initialise in
  // declaration order.
  EmlConvertTest() : converter_(tools_.path()), tool_(Wide(converter_.tool())) {
    // By default the fake writes a PDF, so conversions succeed unless a test changes its
    // behaviour.
    converter_.Behave({.writePdf = true});
  }
  fs::path Out(const char* name) const { return out_.path() / name; }
  // The format field is a plain integer, which also lets tests store values outside the enum.
  EmlConvertOptions Options(EmlOutputFormat format) const {
    EmlConvertOptions options;
    options.format = static_cast<std::uint32_t>(format);
    return options;
  }

  testsupport::ScratchFolder tools_;
  testsupport::ScratchFolder out_;
  testsupport::FakeConverter converter_;
  std::wstring tool_;
};

TEST_F(EmlConvertTest, BadArgumentsAreRefused) {
  const std::wstring eml = Golden("plain.eml");
  const std::wstring out = Wide(Out("x.pdf"));
  EmlConvertOptions badFormat = Options(EmlOutputFormat::Pdf);
  // A format value that none of the enum's values use, to reach argument validation.
  badFormat.format = 3;
  const EmlConvertOptions good = Options(EmlOutputFormat::Pdf);
  const wchar_t* list[] = {eml.c_str()};
  // Each call is paired with its exact error text: an empty or null batch list gets the batch
  // message, but a null options pointer in a batch gets the generic one.
  const std::pair<std::function<bool()>, const char*> cases[] = {
      {[&] { return ConvertEmlFile(nullptr, out.c_str(), &good, tool_.c_str()); }, "Invalid arguments."},
      {[&] { return ConvertEmlFile(eml.c_str(), nullptr, &good, tool_.c_str()); }, "Invalid arguments."},
      {[&] { return ConvertEmlFile(eml.c_str(), out.c_str(), nullptr, tool_.c_str()); }, "Invalid arguments."},
      {[&] { return ConvertEmlFile(eml.c_str(), out.c_str(), &badFormat, tool_.c_str()); }, "Invalid arguments."},
      {[&] { return ConvertHtmlFile(eml.c_str(), out.c_str(), &badFormat, tool_.c_str()); }, "Invalid arguments."},
      {[&] { return ConvertEmlFileAs(eml.c_str(), out.c_str(), -1, tool_.c_str()); }, "Invalid arguments."},
      {[&] { return ConvertEmlBatch(list, 0, out.c_str(), &good, tool_.c_str()); }, "Invalid batch arguments."},
      {[&] { return ConvertEmlBatch(nullptr, 1, out.c_str(), &good, tool_.c_str()); }, "Invalid batch arguments."},
      {[&] { return ConvertEmlBatch(list, 1, out.c_str(), nullptr, tool_.c_str()); }, "Invalid arguments."},
  };
  for (const auto& [call, error] : cases) {
    EXPECT_FALSE(call());
    EXPECT_STREQ(GetEmlLastError(), error);
  }
  // No refused call may launch the converter or create any output.
  EXPECT_TRUE(converter_.Runs().empty());
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

TEST_F(EmlConvertTest, PdfConversionRunsTheConverterInTheJobFolderAndRemovesIt) {
  const auto jobsBefore = JobFolders();
  const EmlConvertOptions options = Options(EmlOutputFormat::Pdf);
  ASSERT_TRUE(ConvertEmlFile(Golden("related.eml").c_str(), Wide(Out("r.pdf")).c_str(), &options, tool_.c_str()))
      << GetEmlLastError();
  EXPECT_STREQ(GetEmlLastError(), "");
  EXPECT_EQ(CountPdfPages(Out("r.pdf")), 1);
  const auto runs = converter_.Runs();
  ASSERT_EQ(runs.size(), 1u);
  // The page path sits third from the end of the recorded arguments; it must be the hidden .index.
  // copy inside the job folder, not a file beside the output.
  const fs::path page = runs[0][runs[0].size() - 3];  // the offline copy beside the page
  EXPECT_EQ(page.filename().string().rfind(".index.", 0), 0u) << page;
  EXPECT_EQ(page.extension(), ".html");
  EXPECT_EQ(page.parent_path().filename().string().rfind("job_", 0), 0u);
  // The job folder is gone after a successful run.
  EXPECT_EQ(JobFolders(), jobsBefore);

  // With exitCode 0 and no writePdf, the tool reports success yet produces no file, and the
  // library must still fail the call.
  converter_.Behave({.exitCode = 0});  // no output: the call fails, the job folder still goes
  EXPECT_FALSE(ConvertEmlFile(Golden("plain.eml").c_str(), Wide(Out("p.pdf")).c_str(), &options, tool_.c_str()));
  EXPECT_EQ(GetEmlLastError(), "Cannot make the PDF " + Out("p.pdf").string() + ": the PDF converter wrote nothing.");
  EXPECT_EQ(JobFolders(), jobsBefore);
}

TEST_F(EmlConvertTest, ConcurrentConversionsShareNoWorkFiles) {
  const EmlConvertOptions options = Options(EmlOutputFormat::Pdf);
  std::atomic<int> converted{0};
  // Each thread converts a different message three times under its own output names, so a shared
  // work file would show up as a failed run or a repeated page path.
  auto convert = [&](const char* shape, const char* prefix) {
    for (int i = 0; i < 3; ++i) {
      const std::wstring out = Wide(Out((prefix + std::to_string(i) + ".pdf").c_str()));
      if (ConvertEmlFile(Golden(shape).c_str(), out.c_str(), &options, tool_.c_str())) ++converted;
    }
  };
  std::thread first(convert, "plain.eml", "a");
  std::thread second(convert, "related.eml", "b");
  first.join();
  second.join();
  EXPECT_EQ(converted, 6);
  std::set<fs::path> pages;
  // Six distinct page paths across the six runs show that each conversion had its own work copy.
  for (const auto& run : converter_.Runs()) pages.insert(run[run.size() - 3]);
  EXPECT_EQ(pages.size(), 6u);
  // Exactly six outputs and nothing else are left in the output folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.path()), {}), 6);
}

TEST_F(EmlConvertTest, HtmlOutputKeepsItsImagesInAFolderOfItsOwn) {
  const EmlConvertOptions options = Options(EmlOutputFormat::Html);
  // HTML output needs no converter, so the tool path may be null and the fake records no runs.
  ASSERT_TRUE(ConvertEmlFile(Golden("related.eml").c_str(), Wide(Out("letter.html")).c_str(), &options, nullptr));
  const std::string html = ReadText(Out("letter.html"));
  // Pictures go into a folder named after the output's stem plus _files and are numbered asset_1,
  // asset_2 in order, and the page links them by relative path.
  EXPECT_NE(html.find("<img src=\"letter_files/asset_1.png\">"), std::string::npos);
  EXPECT_NE(html.find("<img src=\"letter_files/asset_2.jpg\">"), std::string::npos);
  EXPECT_EQ(fs::file_size(Out("letter_files/asset_1.png")), 8u);
  EXPECT_TRUE(converter_.Runs().empty());
}

TEST_F(EmlConvertTest, TextOutputLeavesOutHiddenElements) {
  const fs::path html = out_.path() / "page.htm";
  // Mixed-case tags and a stray </header> inside head check that hidden elements are found without
  // regard to case, and that head content such as the title and style is dropped.
  WriteFileBytes(html, "<HEAD><Title>T</Title></header>meta<style>p{}</style></HEAD><body><header>top</header>"
                       "<script type=x>alert(1)</SCRIPT>"
                       "<p>shown</p><STYLE>q{}</style>end</body>");
  const EmlConvertOptions options = Options(EmlOutputFormat::Text);
  ASSERT_TRUE(ConvertHtmlFile(Wide(html).c_str(), Wide(Out("page.txt")).c_str(), &options, nullptr));
  // Only body text survives: the header text stays, script and style content vanish, and each
  // block ends with a newline.
  EXPECT_EQ(ReadText(Out("page.txt")), "top\nshown\nend\n");  // the p element is a block of its own

  // The raw integer 2 selects the text output that is checked below.
  ASSERT_TRUE(ConvertEmlFileAs(Golden("plain.eml").c_str(), Wide(Out("plain.txt")).c_str(), 2, nullptr));
  const std::string text = ReadText(Out("plain.txt"));
  EXPECT_NE(text.find("From: Ann Example <ann@example.com>\n"), std::string::npos) << text;
  // Header values are written as plain text, so the angle brackets stay literal.
  EXPECT_NE(text.find("Subject: Plain <b> note\n"), std::string::npos) << text;
  // Entities in the body are decoded to plain characters.
  EXPECT_NE(text.find("Hello Bob & friends,\nline two < three"), std::string::npos) << text;
  EXPECT_EQ(text.find("font-family"), std::string::npos);
  // The subject appears once, which shows that the HTML title is not repeated in the text.
  EXPECT_EQ(text.rfind("Plain <b> note"), text.find("Plain <b> note")) << "the title is left out";
}

// A failed write names the file and the system's reason after the message's own text.
TEST_F(EmlConvertTest, FailedWritesNameTheFileAndTheSystemsReason) {
  // The only folder where writes are refused; the tools folder holding resultFile is outside it.
  const fs::path folder = out_.path() / "full";
  fs::create_directories(folder);
  const fs::path resultFile = tools_.path() / "result.txt";
  const struct {
    const char* name;
    EmlOutputFormat format;
    const char* input;
    fs::path output;  // a folder converts a batch
    int refusedWrites;  // in the folder, 0 for none
    std::string error;
  } cases[] = {
      {"HTML", EmlOutputFormat::Html, "plain.eml", folder / "plain.html", ENOSPC,
       "Cannot write HTML output. Cannot write " + (folder / "plain.html").string() + ": No space left on device."},
      {"HTML with its images", EmlOutputFormat::Html, "related.eml", folder / "letter.html", EDQUOT,
       "Cannot write HTML output. Cannot write " + (folder / "letter_files" / "asset_1.png").string() +
           ": Disk quota exceeded."},
      {"text", EmlOutputFormat::Text, "plain.eml", folder / "plain.txt", ENOSPC,
       "Cannot write text file. Cannot write " + (folder / "plain.txt").string() + ": No space left on device."},
      {"a text batch", EmlOutputFormat::Text, "plain.eml", folder, ENOSPC,
       "Cannot write text file. Cannot write " + (folder / "plain.txt").string() +
           ": No space left on device. 0 of 1 messages converted; stopped at " +
           (kGoldenFolder / "plain.eml").string() + "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first function converts and reports through resultFile and its return value, which
    // RunGated exposes as exitCode; the second rules on each intercepted call.
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          const EmlConvertOptions options = Options(c.format);
          const std::wstring input = Golden(c.input);
          const wchar_t* list[] = {input.c_str()};
          const bool converted = c.output == folder
                                     ? ConvertEmlBatch(list, 1, Wide(c.output).c_str(), &options, tool_.c_str())
                                     : ConvertEmlFile(input.c_str(), Wide(c.output).c_str(), &options, tool_.c_str());
          WriteFileBytes(resultFile, GetEmlLastError());
          return converted ? 0 : 1;
        },
        [&](const testsupport::GatedCall& call) {
          // Only writes whose path starts with folder and a slash fail, with the case's errno;
          // every other call goes on, so inputs and work files still work.
          const bool refused = c.refusedWrites != 0 && call.kind == testsupport::GatedCall::Kind::kWrite &&
                               fs::path(call.path).string().rfind(folder.string() + "/", 0) == 0;
          return refused ? testsupport::GateVerdict::Fail(c.refusedWrites) : testsupport::GateVerdict::GoOn();
        });
    // Without the interception facility the test is skipped rather than failed.
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    EXPECT_EQ(run.exitCode, 1);
    // The text starts with the operation's own message, then gives the file and the system's
    // reason; a batch appends the count and the input where it stopped.
    EXPECT_EQ(ReadText(resultFile), c.error);
  }
}

// Each road makes a missing output folder with its parents, and refuses one that a file stands
// in or above before it writes anything, naming the folder and the file.
TEST_F(EmlConvertTest, EachRoadMakesItsOutputFolderOrNamesTheFileInTheWay) {
  // A plain file that serves both as an output "folder" and as the parent of deeper folders.
  const fs::path file = Out("file");
  WriteFileBytes(file, "a file");
  WriteFileBytes(Out("page.html"), "<p>page</p>");
  const std::wstring plain = Golden("plain.eml");
  const wchar_t* list[] = {plain.c_str()};
  const EmlConvertOptions options = Options(EmlOutputFormat::Pdf);
  EmlConvertOptions combined = options;
  // combine set to 1 makes the batch write one PDF at the given path instead of one file per
  // message.
  combined.combine = 1;
  const struct {
    const char* name;
    const char* written;  // the file the road writes into the folder
    std::function<bool(const fs::path& folder)> run;
  } roads[] = {
      {"one message", "plain.pdf",
       [&](const fs::path& folder) {
         return ConvertEmlFile(plain.c_str(), Wide(folder / "plain.pdf").c_str(), &options, tool_.c_str());
       }},
      {"a batch", "plain.pdf",
       [&](const fs::path& folder) {
         return ConvertEmlBatch(list, 1, Wide(folder).c_str(), &options, tool_.c_str());
       }},
      {"a combined batch", "all.pdf",
       [&](const fs::path& folder) {
         return ConvertEmlBatch(list, 1, Wide(folder / "all.pdf").c_str(), &combined, tool_.c_str());
       }},
      {"an HTML page", "page.pdf",
       [&](const fs::path& folder) {
         return ConvertHtmlFile(Wide(Out("page.html")).c_str(), Wide(folder / "page.pdf").c_str(), &options,
                                tool_.c_str());
       }},
  };
  const struct {
    fs::path folder;
    std::string error;
  } refused[] = {
      {file, "Cannot write into " + file.string() + ": it is not a folder."},
      {file / "sub" / "deeper",
       "Cannot create folder " + (file / "sub" / "deeper").string() + ": " + file.string() + " is not a folder."},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    // Two missing levels under a separate folder for each road show that parents are created.
    const fs::path made = Out("made") / road.name / "deeper";
    EXPECT_TRUE(road.run(made)) << GetEmlLastError();
    EXPECT_EQ(CountPdfPages(made / road.written), 1);
    for (const auto& c : refused) {
      SCOPED_TRACE(c.folder);
      // Each refused folder fails before anything is written, so the blocking file keeps its
      // contents.
      EXPECT_FALSE(road.run(c.folder));
      EXPECT_EQ(std::string(GetEmlLastError()), c.error);
      EXPECT_EQ(ReadText(file), "a file");
    }
  }
}

TEST_F(EmlConvertTest, PerFileBatchStopsAtANullPath) {
  const std::wstring plain = Golden("plain.eml");
  const std::wstring related = Golden("related.eml");
  // The null entry stops the batch: the two entries before it are converted, the one after it is
  // never reached, and the call fails.
  const wchar_t* list[] = {plain.c_str(), related.c_str(), nullptr, plain.c_str()};
  const EmlConvertOptions options = Options(EmlOutputFormat::Text);
  EXPECT_FALSE(ConvertEmlBatch(list, 4, Wide(out_.path()).c_str(), &options, nullptr));
  EXPECT_STREQ(GetEmlLastError(), "Null path in batch.");
  EXPECT_TRUE(fs::exists(Out("plain.txt")));
  EXPECT_TRUE(fs::exists(Out("related.txt")));
}

TEST_F(EmlConvertTest, PerFileBatchNeverWritesTwoOutputsUnderOneName) {
  const fs::path inputs = out_.path() / "in";
  fs::create_directories(inputs / "a");
  fs::create_directories(inputs / "b");
  std::string plain;
  ASSERT_TRUE(ReadFileBytes(kGoldenFolder / "plain.eml", plain));
  // Each copy gets its own name appended, so every output can be traced back to its input.
  for (const char* name : {"a/mail.eml", "b/mail.eml", "mail.msg.eml", "mail_2.eml", ".eml"}) {
    WriteFileBytes(inputs / name, plain + name);
  }
  const std::vector<std::wstring> paths = {Wide(inputs / "a/mail.eml"), Wide(inputs / "b/mail.eml"),
                                           Wide(inputs / "mail_2.eml"), Wide(inputs / ".eml"),
                                           Wide(inputs / "a/mail.eml")};
  std::vector<const wchar_t*> list;
  for (const std::wstring& path : paths) list.push_back(path.c_str());
  const fs::path folder = out_.path() / "out";
  fs::create_directories(folder);
  const EmlConvertOptions options = Options(EmlOutputFormat::Text);
  ASSERT_TRUE(ConvertEmlBatch(list.data(), static_cast<int>(list.size()), Wide(folder).c_str(), &options, nullptr))
      << GetEmlLastError();
  // Names clash on the stem: a/mail takes mail.txt, b/mail takes mail_2.txt, mail_2.eml finds
  // mail_2.txt taken and gets mail_2_2.txt, and the repeated a/mail finds mail and mail_2 taken
  // and gets mail_3.txt.
  const std::pair<const char*, const char*> outputs[] = {
      {"mail.txt", "a/mail.eml"}, {"mail_2.txt", "b/mail.eml"}, {"mail_2_2.txt", "mail_2.eml"},
      {"eml.txt", ".eml"}, {"mail_3.txt", "a/mail.eml"}};
  for (const auto& [output, input] : outputs) {
    EXPECT_NE(ReadText(folder / output).find(input), std::string::npos) << output;
  }
  // Five inputs give five files, so none was overwritten.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5);
}

TEST_F(EmlConvertTest, HtmlFileToHtmlCopiesThePageAloneFromAUsersFolder) {
  const fs::path own = out_.path() / "site";
  fs::create_directories(own / "assets" / "deeper");
  WriteFileBytes(own / "assets" / "logo.png", "PNG");
  WriteFileBytes(own / "page.html", "<img src=\"assets/logo.png\">");
  const EmlConvertOptions options = Options(EmlOutputFormat::Html);
  ASSERT_TRUE(ConvertHtmlFile(Wide(own / "page.html").c_str(), Wide(Out("copy.html")).c_str(), &options, nullptr))
      << GetEmlLastError();
  // The page is copied byte for byte, its relative links still point at the user's own assets, and
  // no _files folder is made.
  EXPECT_EQ(ReadText(Out("copy.html")), "<img src=\"assets/logo.png\">");
  EXPECT_FALSE(fs::exists(Out("copy_files")));
  EXPECT_FALSE(ConvertHtmlFile(Wide(own / "none.html").c_str(), Wide(Out("none.html")).c_str(), &options, nullptr));
  EXPECT_STREQ(GetEmlLastError(), "HTML input not found.");
}

TEST_F(EmlConvertTest, SenderAndSubjectAreCutToTheBuffer) {
  wchar_t buffer[64];
  // A size of 5 holds four characters plus the terminator, so the subject is cut to Plai.
  ASSERT_TRUE(GetEmlSubject(Golden("plain.eml").c_str(), buffer, 5));
  EXPECT_STREQ(buffer, L"Plai");
  ASSERT_TRUE(GetEmlSender(Golden("plain.eml").c_str(), buffer, 64));
  EXPECT_STREQ(buffer, L"Ann Example <ann@example.com>");
  // A zero-size buffer cannot hold even the terminator, so the call fails.
  EXPECT_FALSE(GetEmlSender(Golden("plain.eml").c_str(), buffer, 0));
}

TEST_F(EmlConvertTest, PreviewThatDoesNotFitFailsAndLeavesNoFolder) {
  const auto jobsBefore = JobFolders();
  wchar_t page[8];
  wchar_t folder[4096];
  // Eight characters are too few for the page path, so the preview fails and must remove the job
  // folder it made.
  EXPECT_FALSE(RenderEmlPreview(Golden("plain.eml").c_str(), page, 8, folder, 4096));
  EXPECT_EQ(JobFolders(), jobsBefore);
}

}  // namespace
