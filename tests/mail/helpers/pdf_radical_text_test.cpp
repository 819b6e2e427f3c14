// The PDF text layer gives CJK ideographs, not the radicals a font draws with the same glyph.
#include "mail/helpers/pdf_radical_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/pdf_check.h"
#include "mail/helpers/pdf_joiner.h"
#include "platform/process_runner.h"
#include "platform/unique_fd.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/support/file_contents.h"
#include "tests/support/minimal_pdf.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/syscall_gate.h"

namespace {

// Each case pairs a cmap text with what UnifyRadicalsInCmap must turn it into: only destination
// codes inside beginbfchar or beginbfrange sections change, and anything the parser cannot follow
// is copied unchanged. For example, the range <0010> <0012> <2EFF> covers the destinations 2EFF,
// 2F00 and 2F01. The last two are rewritten, so the destinations no longer increase by one and the
// range is written out as an array.
TEST(UnifyRadicalsInCmap, RewritesDestinationsOnly) {
  const struct {
    const char* cmap;
    const char* unified;
  } cases[] = {
      // Source codes that look like radicals stay; destinations become ideographs.
      {"1 beginbfchar\n<2F00> <2F00>\n<0003> <2FBC>\nendbfchar", "1 beginbfchar\n<2F00> <4E00>\n<0003> <9AD8>\nendbfchar"},
      {"2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0004> [<2F47> <672C> <8A9E> <2E9F>]\nendbfrange",
       "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0004> [<65E5> <672C> <8A9E> <6BCD>]\nendbfrange"},
      // An incrementing range that passes a radical is spelled out.
      {"1 beginbfrange\n<0010> <0012> <2EFF>\nendbfrange",
       "1 beginbfrange\n<0010> <0012> [<2EFF> <4E00> <4E28>]\nendbfrange"},
      {"1 beginbfrange\n<0010> <0012> <0041>\nendbfrange", "1 beginbfrange\n<0010> <0012> <0041>\nendbfrange"},
      // Several units in one destination; surrogate pairs stay.
      {"beginbfchar <0005> <00662F02> <0006> <D83DDE00> endbfchar",
       "beginbfchar <0005> <00664E36> <0006> <D83DDE00> endbfchar"},
      {"/CIDInit /ProcSet findresource begin <2F00> no section", "/CIDInit /ProcSet findresource begin <2F00> no section"},
      // Cut short or malformed: what follows stays as it is.
      {"beginbfchar <0001> <2F", "beginbfchar <0001> <2F"},
      {"beginbfrange <0001> <0002> [<2F00> endbfrange", "beginbfrange <0001> <0002> [<2F00> endbfrange"},
      {"beginbfchar <0001> /x <0002> <2F00> endbfchar", "beginbfchar <0001> /x <0002> <2F00> endbfchar"},
      {"beginbfrange <0009> <0001> <2F00> endbfrange", "beginbfrange <0009> <0001> <2F00> endbfrange"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnifyRadicalsInCmap(c.cmap), c.unified) << c.cmap;
}

// MayDrawRadicalTwins takes UTF-8 text and is true when it holds an ideograph that has a radical
// twin, or a radical itself. An unrelated character, or a lead byte cut off at the end of the
// text, gives false.
TEST(MayDrawRadicalTwins, IdeographsWithTwinsAndRadicals) {
  EXPECT_TRUE(MayDrawRadicalTwins("x \xe6\x97\xa5"));        // 日
  EXPECT_TRUE(MayDrawRadicalTwins("\xe2\xbd\x87"));           // ⽇
  EXPECT_FALSE(MayDrawRadicalTwins("caf\xc3\xa9 \xe6\x9c\xac"));  // café 本
  EXPECT_FALSE(MayDrawRadicalTwins("\xe2\x82\xac \xe2"));     // € and a cut-off lead byte
  // UnifiedIdeographOf maps one code point: 0x2FD5 becomes 0x9FA0, while 0x2FD6 comes back
  // unchanged.
  EXPECT_EQ(UnifiedIdeographOf(0x2FD5), char32_t{0x9FA0});
  EXPECT_EQ(UnifiedIdeographOf(0x2FD6), char32_t{0x2FD6});
}

// Extracts a PDF's text with pdftotext writing to standard output; a failed run is only a
// non-fatal expectation, so the caller still gets whatever text was captured.
std::string PdfText(const std::filesystem::path& pdf) {
  platform::ProcessRequest request;
  request.program = "/usr/bin/pdftotext";
  request.arguments = {pdf.string(), "-"};
  request.timeout = std::chrono::seconds(60);
  const platform::ProcessResult run = platform::RunProcess(request);
  EXPECT_TRUE(run.Succeeded());
  return run.output.text;
}

// Needs a real wkhtmltopdf at /usr/bin; the converted page's text layer must read the whole phrase
// as ideographs.
TEST(UnifyRadicalsForPage, ConvertedJapaneseIsSearchable) {
  testsupport::ScratchFolder scratch;
  const std::filesystem::path page = scratch.path() / "page.html";
  const std::filesystem::path pdf = scratch.path() / "page.pdf";
  // 日本語 高い 文 一
  ASSERT_TRUE(WriteFileBytes(page, "<html><head><meta charset=\"utf-8\"></head><body><p>"
                                   "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe9\xab\x98\xe3\x81\x84 \xe6\x96\x87 "
                                   "\xe4\xb8\x80</p></body></html>"));
  ProcessRunResult result;
  std::string error;
  ASSERT_TRUE(RunWkhtmltopdf("/usr/bin/wkhtmltopdf", page, pdf, 300, result, error)) << error;
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe9\xab\x98\xe3\x81\x84 \xe6\x96\x87 \xe4\xb8\x80"),
            std::string::npos)
      << text;
  // Any character whose UTF-8 starts with these two bytes, as kSunRadical does, counts as a
  // radical left in the text.
  EXPECT_EQ(text.find("\xe2\xbd"), std::string::npos) << text;  // no Kangxi radical
}

constexpr char kSunRadical[] = "\xe2\xbd\x87";    // U+2F47
constexpr char kSunIdeograph[] = "\xe6\x97\xa5";  // U+65E5

// Work files are recognised by ".tmp-" anywhere in the name, which covers the ".page.pdf.tmp-"
// files the gated tests look for.
bool IsTemporary(const std::filesystem::path& path) {
  return path.filename().string().find(".tmp-") != std::string::npos;
}

std::size_t TemporariesIn(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) count += IsTemporary(entry.path());
  return count;
}

// Fills the file system of the folder up to its last block.
void FillUp(const std::filesystem::path& folder) {
  // The file is opened without O_TRUNC and written in 4096-byte blocks until write returns 0 or
  // -1. A short final write still returns a positive count, so the loop goes on until no byte
  // fits.
  const platform::UniqueFd filler(::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(filler.IsOpen());
  const std::string block(4096, 'f');
  while (::write(filler.Get(), block.data(), block.size()) > 0) {
  }
}

TEST(UnifyRadicalsInPdf, RewritesTheTextLayerIntoAWholePdf) {
  testsupport::ScratchFolder scratch;
  const std::filesystem::path pdf = scratch.path() / "page.pdf";
  ASSERT_TRUE(WriteFileBytes(pdf, testsupport::MinimalPdfWithRadicalTextLayer(2)));
  // The fixture must show kSunRadical before the rewrite, so its absence afterwards proves the
  // rewrite replaced it.
  ASSERT_NE(PdfText(pdf).find(kSunRadical), std::string::npos);
  std::string error;
  ASSERT_TRUE(UnifyRadicalsInPdf(pdf, error)) << error;
  std::string why;
  // The rewritten file must still pass IsWholePdf, and its page text then reads "Page " followed
  // by the ideograph and the page number.
  EXPECT_TRUE(IsWholePdf(pdf, why)) << why;
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find(std::string("Page ") + kSunIdeograph + "1"), std::string::npos) << text;
  EXPECT_EQ(text.find(kSunRadical), std::string::npos) << text;
  EXPECT_EQ(TemporariesIn(scratch.path()), 0u);
}

TEST(UnifyRadicalsInPdf, AFailedWriteOrRenameKeepsTheConverterPdf) {
  testsupport::ScratchFolder scratch;
  const std::filesystem::path pdf = scratch.path() / "page.pdf";
  const std::filesystem::path resultFile = scratch.path() / "result.txt";
  const std::string converted = testsupport::MinimalPdfWithRadicalTextLayer(3);
  // Three cases fail writes with different errnos and one fails a rename with EIO. Every case must
  // return false, report the errno's text, keep the converter's bytes and leave no work file.
  const struct {
    testsupport::GatedCall::Kind kind;
    int error;
  } cases[] = {{testsupport::GatedCall::Kind::kWrite, ENOSPC},
               {testsupport::GatedCall::Kind::kWrite, EIO},
               {testsupport::GatedCall::Kind::kWrite, EDQUOT},
               {testsupport::GatedCall::Kind::kRename, EIO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    ASSERT_TRUE(WriteFileBytes(pdf, converted));
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          std::string error;
          const bool rewritten = UnifyRadicalsInPdf(pdf, error);
          WriteFileBytes(resultFile, error);
          return rewritten ? 0 : 1;
        },
        [&](const testsupport::GatedCall& call) {
          const std::filesystem::path path(call.path);
          // A call is failed when it names the PDF itself or a ".page.pdf.tmp-" work file in the
          // same folder, so a rename is caught whichever of its paths the gate reports.
          const bool rewrite = call.kind == c.kind && path.parent_path() == scratch.path() &&
                               (path == pdf || path.filename().string().rfind(".page.pdf.tmp-", 0) == 0);
          return rewrite ? testsupport::GateVerdict::Fail(c.error) : testsupport::GateVerdict::GoOn();
        });
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    EXPECT_EQ(run.exitCode, 1);
    // Write and rename failures alike are reported as "Cannot write <pdf>: <strerror>.".
    EXPECT_EQ(testsupport::ReadFileBytes(resultFile),
              "Cannot write " + pdf.string() + ": " + std::strerror(c.error) + ".");
    // Compared as a bool, so a mismatch prints the note rather than the PDF bytes.
    EXPECT_TRUE(testsupport::ReadFileBytes(pdf) == converted) << "the converter's PDF changed";
    EXPECT_EQ(TemporariesIn(scratch.path()), 0u);
  }
}

TEST(UnifyRadicalsInPdf, ADiskWithRoomForOneCopyKeepsTheConverterPdf) {
  testsupport::ScratchFolder scratch;
  // A 256 KiB file system holds the 100-page PDF and FillUp then takes the rest, so a second copy
  // cannot be written next to the first.
  testsupport::SmallTmpfs tmpfs(scratch.path() / "mount", 256 * 1024);
  // When no small file system can be mounted, the test is skipped with the reason given.
  if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
  const std::filesystem::path pdf = tmpfs.path() / "page.pdf";
  const std::string converted = testsupport::MinimalPdfWithRadicalTextLayer(100);
  ASSERT_TRUE(WriteFileBytes(pdf, converted));
  FillUp(tmpfs.path());
  std::string error;
  EXPECT_FALSE(UnifyRadicalsInPdf(pdf, error));
  EXPECT_EQ(error, "Cannot write " + pdf.string() + ": No space left on device.");
  EXPECT_TRUE(testsupport::ReadFileBytes(pdf) == converted) << "the converter's PDF changed";
  EXPECT_EQ(TemporariesIn(tmpfs.path()), 0u);
}

TEST(UnifyRadicalsForPage, AConverterPdfThatCannotBeRewrittenIsKeptAndNoted) {
  testsupport::ScratchFolder scratch;
  testsupport::ScratchFolder tools;
  // The fake converter lives in its own folder, so its files and result.txt stay out of the
  // scratch folder whose work files are counted.
  testsupport::FakeConverter converter(tools.path());
  // It writes a two-page PDF whose text layer carries radicals, which gives RunWkhtmltopdf
  // something to rewrite.
  converter.Behave({.writePdf = true, .pdfPages = 2, .radicalTextLayer = true});
  const std::filesystem::path page = scratch.path() / "page.html";
  const std::filesystem::path output = scratch.path() / "out.pdf";
  const std::filesystem::path resultFile = tools.path() / "result.txt";
  ASSERT_TRUE(WriteFileBytes(page, std::string("<p>") + kSunIdeograph + "</p>"));
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "rewrite refused" : "rewrite written");
    ASSERT_TRUE(WriteFileBytes(output, "older"));
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          ProcessRunResult result;
          std::string error;
          const bool converted = RunWkhtmltopdf(converter.tool(), page, output, 30, result, error);
          // The note and the error are joined by a newline, so "\n" alone means both are empty.
          WriteFileBytes(resultFile, result.textLayerNote + "\n" + error);
          return converted ? 0 : 1;
        },
        [&](const testsupport::GatedCall& call) {
          // The converter writes the PDF; the program, the rewrite of its text layer.
          const bool rewrite = call.kind == testsupport::GatedCall::Kind::kWrite &&
                               std::filesystem::path(call.path).parent_path() == scratch.path() &&
                               testsupport::MadeByThisProgram(call);
          return refused && rewrite ? testsupport::GateVerdict::Fail(ENOSPC) : testsupport::GateVerdict::GoOn();
        });
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    // Exit code 0 in both passes: a refused rewrite does not fail the conversion, it only sets
    // textLayerNote.
    EXPECT_EQ(run.exitCode, 0);
    const std::string note = testsupport::ReadFileBytes(resultFile);
    const std::string text = PdfText(output);
    if (refused) {
      EXPECT_EQ(note.rfind("The text layer of " + output.string() + " keeps its radicals: Cannot write ", 0), 0u)
          << note;
      EXPECT_NE(note.find(": No space left on device.\n"), std::string::npos) << note;
      // The output is byte for byte the PDF the fake converter produces, so "older" is gone and
      // nothing of the failed rewrite remains.
      EXPECT_TRUE(testsupport::ReadFileBytes(output) == testsupport::ReadFileBytes(converter.pdf()));
      EXPECT_NE(text.find(kSunRadical), std::string::npos) << text;
    } else {
      EXPECT_EQ(note, "\n");
      EXPECT_NE(text.find(kSunIdeograph), std::string::npos) << text;
    }
    // Both passes keep the converter's two pages and leave no work file in the scratch folder.
    EXPECT_EQ(CountPdfPages(output), 2);
    EXPECT_EQ(TemporariesIn(scratch.path()), 0u);
  }
}

}  // namespace
