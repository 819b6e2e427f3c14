// The pages of the fixture mailboxes, and pages with preformatted text, wide layouts and web
// fonts, give the same PDF text through one long-lived converter as through one converter
// run per page.
#include <gtest/gtest.h>

#include "mail/archive/pst_archive.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/page_runner.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/pdf_text.h"

namespace fs = std::filesystem;

namespace long_lived_converter_text {
namespace {

// The converter's fixed location; without it SetUp skips every test.
const fs::path kConverter = "/usr/bin/wkhtmltopdf";

// Runs pdftotext with "-" as the output so the PDF's text comes back on standard output, allowing
// up to 60 seconds.
std::string PdfText(const fs::path& pdf) {
  platform::ProcessRequest request;
  request.program = "/usr/bin/pdftotext";
  request.arguments = {pdf.string(), "-"};
  request.timeout = std::chrono::seconds(60);
  return platform::RunProcess(request).output.text;
}

// Converts each page both ways and expects the same text; returns how many pages it compared.
int ExpectSameText(const std::vector<fs::path>& pages, const fs::path& output) {
  // One PageRunner holds a single long-lived converter for all the pages of this call.
  PageRunner runner(LongLivedConverter(kConverter));
  int compared = 0;
  for (const fs::path& page : pages) {
    SCOPED_TRACE(page.string());
    const fs::path alone = output / "alone.pdf";
    const fs::path fed = output / "fed.pdf";
    ProcessRunResult result;
    std::string error;
    // This run starts a converter just for this page; if it fails, the page is reported and
    // skipped.
    if (!RunWkhtmltopdf(kConverter, page, alone, 120, result, error)) {
      ADD_FAILURE() << error;
      continue;
    }
    // This run hands the page to the shared runner through its last argument.
    if (!RunWkhtmltopdf(kConverter, page, fed, 120, result, error, &runner)) {
      ADD_FAILURE() << error;
      continue;
    }
    const std::string text = PdfText(alone);
    // The single-run PDF must contain some text, or matching it would prove nothing.
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(PdfText(fed), text);
    ++compared;
  }
  // The runner started its converter only once, so every fed page went through the same process.
  EXPECT_EQ(runner.starts(), 1u);
  return compared;
}

class LongLivedConverterText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kConverter)) GTEST_SKIP() << "no wkhtmltopdf";
    fs::create_directories(output());
  }
  fs::path output() const { return runtime_.path() / "pdf"; }

  // Every message's page of the mailbox, written into folders that go with the test.
  std::vector<fs::path> MailboxPages(const fs::path& mailbox) {
    PstArchive archive;
    std::string error;
    EXPECT_TRUE(archive.Open(mailbox, error, false)) << error;
    std::vector<fs::path> pages;
    // Each message is written out as a page where possible; a message that fails is left out of
    // the list.
    for (std::size_t i = 0; i < archive.messages.size(); ++i) {
      fs::path page;
      fs::path folder;
      if (archive.WriteMessagePreviewAt(static_cast<std::int32_t>(i), page, folder, error)) pages.push_back(page);
      // A folder can come back even when writing the page failed, so it is recorded either way for
      // TearDown to delete.
      if (!folder.empty()) folders_.push_back(folder);
    }
    return pages;
  }

  void TearDown() override {
    for (const fs::path& folder : folders_) DeleteDirectoryTree(folder);
  }

  testsupport::ScratchRuntimeFolder runtime_;
  std::vector<fs::path> folders_;
};

TEST_F(LongLivedConverterText, FixtureMailboxes) {
  for (const char* name : {"enron.pst", "pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost"}) {
    SCOPED_TRACE(name);
    const std::vector<fs::path> pages = MailboxPages(fs::path(TAMBLET_FIXTURE_DIR) / name);
    EXPECT_FALSE(pages.empty());
    // Every page must have been compared, so a failed conversion also shows up here as a count
    // mismatch.
    EXPECT_EQ(ExpectSameText(pages, output()), static_cast<int>(pages.size()));
  }
}

TEST_F(LongLivedConverterText, PreformattedWideAndWebFontPages) {
  std::vector<std::pair<std::string, std::string>> bodies = {
      {"pre", "<pre>" + testsupport::NumberedWords('p', 30) + "\n    indented line\n\ttabbed line</pre>"},
      {"wide-lines", testsupport::UnwrappedLinesHtml()},
      {"web-font",
       "<style>@font-face { font-family: Remote; src: url(https://fonts.example.org/remote.woff2) format('woff2') }"
       " body { font-family: Remote, serif }</style><p>" +
           testsupport::NumberedWords('w', 40) + "</p>"},
  };
  // The wide-layout pages from the support code join the three bodies written here.
  for (const testsupport::WideLayoutPage& page : testsupport::WideLayoutPages()) bodies.emplace_back(page.name, page.body);
  std::vector<fs::path> pages;
  for (const auto& [name, body] : bodies) {
    pages.push_back(runtime_.path() / (name + ".html"));
    // Each body is wrapped in html and body elements and written under the runtime folder.
    ASSERT_TRUE(WriteFileBytes(pages.back(), "<html><body>" + body + "</body></html>"));
  }
  EXPECT_EQ(ExpectSameText(pages, output()), static_cast<int>(pages.size()));
}

}  // namespace
}  // namespace long_lived_converter_text
