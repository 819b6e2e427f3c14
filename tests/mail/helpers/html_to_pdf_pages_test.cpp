// Pages handed to a worker's long-lived converter: a page the converter did not finish is
// tried once more in a fresh converter, then fails with the cause a run of its own gives.
#include <gtest/gtest.h>

#include <fstream>

#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/page_runner.h"
#include "mail/helpers/pdf_joiner.h"
#include "tests/support/minimal_pdf.h"
#include "tests/support/scratch_folder.h"

namespace html_to_pdf_pages {
namespace {

namespace fs = std::filesystem;

// Takes a page a line; the first converter of a run given "die once" and every converter
// given "die" are killed in the middle of the page, "hang" never answers and "nothing"
// answers without writing. Otherwise it copies page.pdf to the target.
constexpr const char* kConverterScript = R"(#!/bin/sh
dir=$(dirname "$0")
echo started >> "$dir/starts"
page() {
  for last in "$@"; do :; done
  behaviour=$(cat "$dir/behaviour")
  printf 'Loading page (1/2)\n' >&2
  case $behaviour in
  "die once") if [ ! -e "$dir/died" ]; then : > "$dir/died"; kill -9 $$; fi;;
  die) kill -9 $$;;
  hang) sleep 60;;
  esac
  [ "$behaviour" = nothing ] || cat "$dir/page.pdf" > "$last"
  printf 'Done\n' >&2
}
while IFS= read -r line; do eval "page $line"; done
)";

class HtmlToPdfPagesTest : public ::testing::Test {
 protected:
  HtmlToPdfPagesTest() : runner_(LongLivedConverter(tool())) {
    std::ofstream(tool()) << kConverterScript;
    fs::permissions(tool(), fs::perms::owner_all);
    WriteFileBytes(tools_.path() / "page.pdf", testsupport::MinimalPdf(1));
    WriteFileBytes(page(), "<p>hello</p>");
  }
  fs::path tool() const { return tools_.path() / "wkhtmltopdf"; }
  fs::path page() const { return work_.path() / "page.html"; }
  fs::path output() const { return work_.path() / "page.pdf"; }
  std::size_t Starts() const {
    std::ifstream log(tools_.path() / "starts");
    std::size_t starts = 0;
    for (std::string line; std::getline(log, line);) ++starts;
    return starts;
  }

  bool Convert(const std::string& behaviour, unsigned timeoutSeconds = 60) {
    WriteFileBytes(tools_.path() / "behaviour", behaviour);
    return RunWkhtmltopdf(tool(), page(), output(), timeoutSeconds, result_, error_, &runner_);
  }

  testsupport::ScratchFolder tools_;
  testsupport::ScratchFolder work_;
  PageRunner runner_;
  ProcessRunResult result_;
  std::string error_;
};

TEST_F(HtmlToPdfPagesTest, APageWhoseConverterDiedIsTriedOnceMoreInAFreshOne) {
  ASSERT_TRUE(Convert("well")) << error_;
  ASSERT_TRUE(Convert("die once")) << error_;
  EXPECT_EQ(CountPdfPages(output()), 1);
  EXPECT_EQ(Starts(), 2u);
  // The fresh converter serves the next pages.
  ASSERT_TRUE(Convert("well")) << error_;
  EXPECT_EQ(Starts(), 2u);
}

TEST_F(HtmlToPdfPagesTest, APageThatFailsTwiceFailsWithItsCause) {
  struct FailureCase {
    std::string behaviour;
    unsigned timeoutSeconds;
    std::string error;
    std::size_t starts;
  };
  const FailureCase cases[] = {
      // Killed twice: a converter of its own killed by the signal would say the same.
      {"die", 60, "wkhtmltopdf exited with code 137.", 2},
      {"hang", 1, "wkhtmltopdf timed out after ", 2},
      // The converter answered: the page is not tried again.
      {"nothing", 60, "PDF output was not created. wkhtmltopdf wrote nothing to ", 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.behaviour);
    runner_.Stop();
    fs::remove(tools_.path() / "starts");
    EXPECT_FALSE(Convert(c.behaviour, c.timeoutSeconds));
    EXPECT_EQ(error_.rfind(c.error, 0), 0u) << error_;
    EXPECT_EQ(Starts(), c.starts);
    EXPECT_FALSE(fs::exists(output()));
    // Nothing of the page is left beside its output.
    EXPECT_EQ(std::distance(fs::directory_iterator(work_.path()), fs::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace html_to_pdf_pages
