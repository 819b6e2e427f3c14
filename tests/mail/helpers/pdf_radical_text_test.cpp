// The PDF text layer gives CJK ideographs, not the radicals a font draws with the same glyph.
#include "mail/helpers/pdf_radical_text.h"

#include <gtest/gtest.h>

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "platform/process_runner.h"
#include "tests/support/scratch_folder.h"

namespace {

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

TEST(MayDrawRadicalTwins, IdeographsWithTwinsAndRadicals) {
  EXPECT_TRUE(MayDrawRadicalTwins("x \xe6\x97\xa5"));        // 日
  EXPECT_TRUE(MayDrawRadicalTwins("\xe2\xbd\x87"));           // ⽇
  EXPECT_FALSE(MayDrawRadicalTwins("caf\xc3\xa9 \xe6\x9c\xac"));  // café 本
  EXPECT_FALSE(MayDrawRadicalTwins("\xe2\x82\xac \xe2"));     // € and a cut-off lead byte
  EXPECT_EQ(UnifiedIdeographOf(0x2FD5), char32_t{0x9FA0});
  EXPECT_EQ(UnifiedIdeographOf(0x2FD6), char32_t{0x2FD6});
}

std::string PdfText(const std::filesystem::path& pdf) {
  platform::ProcessRequest request;
  request.program = "/usr/bin/pdftotext";
  request.arguments = {pdf.string(), "-"};
  request.timeout = std::chrono::seconds(60);
  const platform::ProcessResult run = platform::RunProcess(request);
  EXPECT_TRUE(run.Succeeded());
  return run.output.text;
}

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
  EXPECT_EQ(text.find("\xe2\xbd"), std::string::npos) << text;  // no Kangxi radical
}

}  // namespace
