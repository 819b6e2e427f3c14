// The real converter as the runner runs it reaches no server, and a page whose words use a
// remote web font keeps every word.
#include <gtest/gtest.h>

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "platform/process_runner.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/pdf_text.h"
#include "tests/support/scratch_folder.h"

namespace converter_offline {
namespace {

namespace fs = std::filesystem;
const fs::path kConverter = "/usr/bin/wkhtmltopdf";

class ConverterOfflineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kConverter)) GTEST_SKIP() << "no wkhtmltopdf";
  }
  testsupport::ScratchFolder scratch_;
};

// The page names the server in every way a page loads something, and the converter reads it
// as written (not the runner's copy without them): its own options keep it off the network.
TEST_F(ConverterOfflineTest, TheConverterItselfLoadsNothingFromTheNetwork) {
  testsupport::LoopbackHttpServer server({});
  const std::string remote = server.Url("/");
  const fs::path page = scratch_.path() / "page.html";
  WriteFileBytes(page, "<html><head><link rel=\"stylesheet\" href=\"" + remote + "s.css\"><style>@import \"" + remote +
                           "i.css\";@font-face{font-family:F;src:local(Nowhere),url(" + remote +
                           "f.woff)}p{font-family:F;background:url(" + remote + "b.png)}</style></head><body><p>text</p>"
                           "<img src=\"" + remote + "p.png\"><iframe src=\"" + remote + "f.html\"></iframe>"
                           "<table background=\"" + remote + "t.png\"><tr><td>cell</td></tr></table></body></html>");
  platform::ProcessRequest run;
  run.program = kConverter;
  run.arguments = ConverterArguments(page, scratch_.path() / "page.pdf");
  run.extraEnvironment = {{"QT_QPA_PLATFORM", "offscreen"}};
  run.timeout = std::chrono::seconds(120);
  const platform::ProcessResult result = platform::RunProcess(run);
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(server.Requests().empty());
}

// A web font from a remote address after local sources the machine lacks, used by a style
// sheet's rule and by a style attribute: the converter prints the page as soon as it is loaded, and text in
// a font still pending would be drawn as nothing.
TEST_F(ConverterOfflineTest, ARemoteWebFontCostsNoWord) {
  const std::string words = testsupport::NumberedWords('w', 80);
  const std::string attributeWords = testsupport::NumberedWords('v', 20);
  const fs::path page = scratch_.path() / "letter.html";
  WriteFileBytes(page, "<html><head><style>@font-face{font-family:'Letter Face';src:local('Letter Face'),"
                       "local(LetterFace-Regular),url('https://fonts.example/letter.woff') format('woff'),"
                       "url('https://fonts.example/letter.ttf') format('truetype')}"
                       "p{font-family:'Letter Face',sans-serif}</style></head><body><p>" + words +
                       "</p><div style=\"font-family:'Letter Face'\">" +
                       attributeWords + "</div></body></html>");
  const fs::path pdf = scratch_.path() / "letter.pdf";
  ProcessRunResult result;
  std::string error;
  ASSERT_TRUE(RunWkhtmltopdf(kConverter, page, pdf, 120, result, error)) << error;
  EXPECT_EQ(testsupport::KeptWordShare(words + " " + attributeWords, testsupport::PdfWords(pdf)), 1.0);
}

}  // namespace
}  // namespace converter_offline
