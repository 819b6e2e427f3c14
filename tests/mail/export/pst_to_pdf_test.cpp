// PST-to-PDF export on a written mailbox: the file layout and names, the choice of folders
// and messages, the converter runs (a stand-in) and the failures.
#include <gtest/gtest.h>

#include "mail/archive/pst_archive.h"
#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/scoped_environment.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;
using brantic::PdfExportOptions;

namespace {

// Every message gets an HTML body naming its subject, so none is reported as a message without a
// body; an empty subject still yields a body, "Body of ".
pstwriter::MailMessage Mail(std::string subject) {
  pstwriter::MailMessage message;
  message.subject = std::move(subject);
  message.senderEmail = "ann@example.org";
  message.bodyHtml = "<html><body><p>Body of " + message.subject + "</p></body></html>";
  return message;
}

// Inbox: Hello and one without a subject; Inbox/2020: Hello; Inbox2: Other.
pstwriter::MailFolder Mailbox() {
  // Four messages in all: two subjects are Hello, in different folders, and one has no subject, so
  // the name collisions and the email1 fallback both show up.
  pstwriter::MailFolder top;
  top.folders.resize(2);
  top.folders[0].name = "Inbox";
  top.folders[0].messages = {Mail("Hello"), Mail("")};
  top.folders[0].folders.resize(1);
  top.folders[0].folders[0].name = "2020";
  top.folders[0].folders[0].messages = {Mail("Hello")};
  top.folders[1].name = "Inbox2";
  top.folders[1].messages = {Mail("Other")};
  return top;
}

// Gives relative paths with forward slashes, sorted so that comparisons do not depend on directory
// order; a missing folder gives an empty list, because the recursive iterator would throw on it.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class PstToPdfTest : public ::testing::Test {
 protected:
  // The seed is fixed, so each test sees the same mailbox; inboxPath_ stays empty if no top-level
  // folder is named Inbox, which the HTML test checks first.
  PstToPdfTest() {
    pstwriter::WriteMailboxFile(mailbox_, Mailbox(), pstwriter::StoreKeyFromSeed(122));
    PstArchive archive;
    std::string error;
    EXPECT_TRUE(archive.Open(mailbox_, error, false)) << error;
    for (const auto& folder : archive.folders) {
      if (folder.name == L"Inbox") inboxPath_ = folder.path;
    }
  }

  // user is the progress vector passed as progressUser; each call appends one (done, total) pair.
  static void CountProgress(void* user, int32_t done, int32_t total) {
    static_cast<std::vector<std::pair<int32_t, int32_t>>*>(user)->push_back({done, total});
  }

  testsupport::ScratchRuntimeFolder runtime_;
  fs::path mailbox_ = runtime_.path() / "mailbox.pst";
  fs::path destination_ = runtime_.path() / "out";
  std::wstring inboxPath_;
  // The comma expression creates the folder before converter_ is built from it; members initialize
  // in declaration order, so this line must stay after runtime_ and before converter_.
  fs::path converterFolder_ = (fs::create_directories(runtime_.path() / "converter"), runtime_.path() / "converter");
  testsupport::FakeConverter converter_{converterFolder_};
};

TEST_F(PstToPdfTest, HtmlFilesLaidOutLikeTheChosenFolders) {
  ASSERT_FALSE(inboxPath_.empty());
  PdfExportOptions options;
  options.outputFormat = brantic::kHtmlOutput;
  // Only Inbox is chosen, yet its subfolder 2020 is exported too: Hello and email1 from Inbox plus
  // Hello from 2020 make three files.
  options.folderPaths = std::vector<std::wstring>{inboxPath_};
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, destination_, options)) << GetLastEngineError();
  const std::vector<std::string> files = FilesBelow(destination_);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(brantic::GetLastConvertedCount(), 3);
  std::vector<std::string> names;
  for (const std::string& file : files) names.push_back(fs::path(file).filename().string());
  std::sort(names.begin(), names.end());
  // The collision suffix counts over the whole export, not per folder, so the Hello in Inbox/2020
  // is named Hello_2 although its folder holds no other Hello.
  EXPECT_EQ(names, (std::vector<std::string>{"Hello.html", "Hello_2.html", "email1.html"}));
  for (const std::string& file : files) {
    EXPECT_NE(file.find("Inbox/"), std::string::npos) << file;
    EXPECT_EQ(file.find("Inbox2"), std::string::npos) << file;
  }
}

TEST_F(PstToPdfTest, FlatTextFiles) {
  PdfExportOptions options;
  options.outputFormat = brantic::kTextOutput;
  options.flatOutput = true;
  // The four flat names show Hello_2 for the second Hello and email1 for the message without a
  // subject.
  options.mergeIntoOne = true;  // only PDF output merges
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, destination_, options)) << GetLastEngineError();
  EXPECT_EQ(FilesBelow(destination_), (std::vector<std::string>{"Hello.txt", "Hello_2.txt", "Other.txt", "email1.txt"}));
}

TEST_F(PstToPdfTest, PdfPerMessageThroughTheConverter) {
  converter_.Behave({0, true});
  std::vector<std::pair<int32_t, int32_t>> progress;
  PdfExportOptions options;
  options.wkhtmltopdfPath = converter_.tool();
  options.flatOutput = true;
  options.progress = CountProgress;
  options.progressUser = &progress;
  // A destination whose name has a space and non-ASCII bytes checks that paths outside plain ASCII
  // reach the converter and the file system.
  const fs::path destination = runtime_.path() / "Ausgabe \xC3\xBC";
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, destination, options)) << GetLastEngineError();
  EXPECT_EQ(FilesBelow(destination), (std::vector<std::string>{"Hello.pdf", "Hello_2.pdf", "Other.pdf", "email1.pdf"}));
  EXPECT_EQ(converter_.Runs().size(), 4u);
  EXPECT_EQ(progress.back(), std::make_pair(4, 4));
  // No work file stays behind.
  for (const auto& entry : fs::directory_iterator(runtime_.PrivateFolder())) {
    // Work files carrying this marker in the private folder must be gone once the export returns.
    EXPECT_EQ(entry.path().filename().string().find("pst_wkhtml_out"), std::string::npos);
  }
}

// Each worker hands its pages to one converter that it keeps running.
TEST_F(PstToPdfTest, EachWorkerKeepsOneConverter) {
  converter_.Behave({0, true});
  PdfExportOptions options;
  options.wkhtmltopdfPath = converter_.tool();
  options.flatOutput = true;
  options.converterThreads = 2;
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, destination_, options)) << GetLastEngineError();
  EXPECT_EQ(FilesBelow(destination_), (std::vector<std::string>{"Hello.pdf", "Hello_2.pdf", "Other.pdf", "email1.pdf"}));
  EXPECT_EQ(converter_.Runs().size(), 4u);
  // Two workers start at most two converters, and at least one; a single start is allowed because
  // one worker may take every page.
  EXPECT_GE(converter_.Starts(), 1u);
  EXPECT_LE(converter_.Starts(), 2u);
}

TEST_F(PstToPdfTest, RelativeDestinationIsTheCallersFolder) {
  converter_.Behave({0, true});
  PdfExportOptions options;
  options.wkhtmltopdfPath = converter_.tool();
  options.flatOutput = true;
  const fs::path before = fs::current_path();
  fs::current_path(runtime_.path());
  // The relative path is resolved against the current directory at call time; the old directory is
  // restored before the assertion so a failure does not leave the process inside the scratch
  // folder.
  const bool exported = brantic::ExportPstToPdf(mailbox_, "relative out", options);
  fs::current_path(before);
  ASSERT_TRUE(exported) << GetLastEngineError();
  EXPECT_EQ(FilesBelow(runtime_.path() / "relative out"),
            (std::vector<std::string>{"Hello.pdf", "Hello_2.pdf", "Other.pdf", "email1.pdf"}));
}

TEST_F(PstToPdfTest, MergedIntoOnePdf) {
  converter_.Behave({0, true});
  std::vector<std::pair<int32_t, int32_t>> progress;
  PdfExportOptions options;
  options.wkhtmltopdfPath = converter_.tool();
  options.mergeIntoOne = true;
  options.progress = CountProgress;
  options.progressUser = &progress;
  // Indices 99 and -1 match no message: two messages convert, yet the total counts all four
  // entries, and the two skipped ones bring progress from 2 straight to 4 of 4.
  options.selectedMessages = std::vector<int32_t>{0, 99, 1, -1};
  // The destination already exists, which the merged export accepts.
  fs::create_directories(destination_);
  ASSERT_TRUE(brantic::ExportPstToPdf(mailbox_, destination_, options)) << GetLastEngineError();
  // A merged export writes one combined.pdf from a single converter run.
  EXPECT_EQ(FilesBelow(destination_), std::vector<std::string>{"combined.pdf"});
  ASSERT_EQ(converter_.Runs().size(), 1u);
  EXPECT_EQ(brantic::GetLastConvertedCount(), 2);
  EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {2, 4}, {4, 4}}));
}

TEST_F(PstToPdfTest, Failures) {
  PdfExportOptions options;
  // An explicitly empty folder list selects nothing, unlike leaving folderPaths unset, which
  // exports every folder.
  options.folderPaths = std::vector<std::wstring>{};
  EXPECT_FALSE(brantic::ExportPstToPdf(mailbox_, destination_, options));
  EXPECT_STREQ(GetLastEngineError(), "No messages in selected folders.");
  // Each call leaves one input empty or missing and keeps the rest valid, so each message belongs
  // to one check.
  EXPECT_FALSE(brantic::ExportPstToPdf({}, destination_, {}));
  EXPECT_STREQ(GetLastEngineError(), "PST path is empty.");
  EXPECT_FALSE(brantic::ExportPstToPdf(mailbox_, {}, {}));
  EXPECT_STREQ(GetLastEngineError(), "Output directory is empty.");
  EXPECT_FALSE(brantic::ExportPstToPdf(runtime_.path() / "missing.pst", destination_, {}));
  EXPECT_STREQ(GetLastEngineError(), "PST file not found.");
  {
    testsupport::ScopedEnvironment environment;
    // With PATH on an empty folder and the variable unset, default options find no converter; the
    // scope restores both afterwards.
    environment.Set("PATH", (runtime_.path() / "empty").string());
    environment.Unset("QUILLFEN_WKHTMLTOPDF");
    EXPECT_FALSE(brantic::ExportPstToPdf(mailbox_, destination_, {}));
    EXPECT_STREQ(GetLastEngineError(), "wkhtmltopdf path not configured.");
  }
  converter_.Behave({0, false, 10, 0, 2});
  PdfExportOptions failing;
  failing.wkhtmltopdfPath = converter_.tool();
  EXPECT_FALSE(brantic::ExportPstToPdf(mailbox_, destination_, failing));
  // Only the start of the error is compared, since more text may follow the exit code.
  EXPECT_EQ(std::string(GetLastEngineError()).rfind("wkhtmltopdf exited with code 2.", 0), 0u) << GetLastEngineError();
  EXPECT_EQ(brantic::GetLastConvertedCount(), 0);
  PstArchive closed;
  // An archive that was never opened is refused before any export begins.
  EXPECT_FALSE(brantic::ExportPstMessagesToPdf(closed, destination_, {}));
  EXPECT_STREQ(GetLastEngineError(), "PST archive is not open.");
}

}  // namespace
