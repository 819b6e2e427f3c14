// PST to PDF errors name the file that failed and why: a full work folder is named as such,
// not the destination on a disk with room, and stops the run at the message whose page it
// refused; the text layer note names the output PDF.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "tests/mail/support/pst_export_test.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/support/file_contents.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/syscall_gate.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace pst_error_places {
namespace {

constexpr int kMessages = 3;

// Inbox with short CJK messages whose subjects are not ASCII ("Grüße 1", ...), then one whose
// subject is ("Hello"), its PDF made beside its output.
pstwriter::MailFolder Mailbox() {
  pstwriter::MailFolder top;
  pstwriter::MailFolder& inbox = top.folders.emplace_back();
  inbox.name = "Inbox";
  for (int i = 1; i <= kMessages + 1; ++i) {
    // Japanese for "sun": a page whose text layer is rewritten.
    inbox.messages.push_back({.subject = i <= kMessages ? "Gr\xc3\xbc\xc3\x9f" "e " + std::to_string(i) : "Hello",
                              .senderEmail = "ann@example.org",
                              .bodyHtml = "<html><body><p>\xe6\x97\xa5 " + std::to_string(i) + "</p></body></html>"});
  }
  return top;
}

// A process id that no process holds: a child that has ended and was reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Writes filler into the folder until its file system takes no more.
void FillUp(const fs::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  for (int i = 0; i < 1 << 16 && filler.write(block.data(), block.size()); ++i) {
  }
}

class PstErrorPlacesTest : public testsupport::PstExportTest {
 protected:
  PstErrorPlacesTest() { pstwriter::WriteMailboxFile(mailbox_, Mailbox(), pstwriter::StoreKeyFromSeed(41)); }

  bool Export(bool merged, const fs::path& destination) { return RunExport(brantic::kPdfOutput, merged, destination); }
};

// The work folder on a small disk, the destination on one with room: the error names a file
// of the work folder with the cause, never the destination's files.
TEST_F(PstErrorPlacesTest, AFullWorkFolderIsNamedNotTheDestination) {
  converter_.Behave({.writePdf = true, .pdfPages = 200});  // about 55 KB
  const struct {
    const char* name;
    bool merged;
    bool fillUp;  // no room even for the pages; else room for the pages but not for a PDF
    const char* destination;
  } cases[] = {
      {"PDF per message, through a work PDF", false, false, "out"},
      {"merged PDF, through a work PDF", true, false, "\xc3\xbc" "ber"},
      {"PDF per message, no room for a page", false, true, "out"},
      {"merged PDF, no room for a page", true, true, "out"},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SmallTmpfs tmpfs(runtime_.path() / ("mount" + std::to_string(++caseNumber)), 32 * 1024);
    if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", tmpfs.path().string());
    if (c.fillUp) FillUp(tmpfs.path());
    const fs::path destination = runtime_.path() / ("case" + std::to_string(caseNumber)) / c.destination;
    // A killed run's placeholder, removed even when this run stops at its first page.
    fs::create_directories(destination);
    const fs::path placeholder = destination / (".m1.tmp-" + std::to_string(EndedProcess()) + "-3.pdf");
    std::ofstream(placeholder).flush();

    EXPECT_FALSE(Export(c.merged, destination));
    EXPECT_FALSE(fs::exists(placeholder));
    const std::string workFolder = (tmpfs.path() / "kestrelvan" / "Quillfen").string();
    // Without room for the first page the run stops there, naming the message and its page.
    const std::string refused =
        c.fillUp ? "the page of \"Gr\xc3\xbc\xc3\x9f" "e 1\" in (folder)\\Top of Personal Folders\\Inbox at "
                 : "the work file ";
    EXPECT_NE(error_.find("annot write " + refused + workFolder + "/"), std::string::npos) << error_;
    EXPECT_NE(error_.find(": No space left on device."), std::string::npos) << error_;
    EXPECT_EQ(error_.find("annot write " + destination.string()), std::string::npos) << error_;
  }
}

// A destination that is a file is refused before anything is written, and stays as it was.
TEST_F(PstErrorPlacesTest, AnOutputFolderThatIsAFileIsNamed) {
  converter_.Behave({.writePdf = true});
  const fs::path file = runtime_.path() / "file";
  for (const bool merged : {false, true}) {
    SCOPED_TRACE(merged ? "merged PDF" : "PDF per message");
    std::ofstream(file) << "a file";
    EXPECT_FALSE(Export(merged, file));
    EXPECT_EQ(error_, "Cannot write into " + file.string() + ": it is not a folder.");
    EXPECT_EQ(testsupport::ReadFileBytes(file), "a file");
  }
}

// A destination that cannot be made names the part of its path at fault and the cause, on
// every road.
TEST_F(PstErrorPlacesTest, ADestinationThatCannotBeMadeIsNamedWithItsCause) {
  converter_.Behave({.writePdf = true});
  const fs::path file = runtime_.path() / "file";
  std::ofstream(file) << "a file";
  testsupport::SmallTmpfs readOnly(runtime_.path() / "read-only", 64 * 1024, true);
  struct Case {
    fs::path destination;
    std::string error;
  };
  std::vector<Case> cases = {{file / "sub" / "deeper", "Cannot create folder " + (file / "sub" / "deeper").string() +
                                                           ": " + file.string() + " is not a folder."}};
  if (readOnly.mounted()) {
    cases.push_back({readOnly.path() / "out" / "mail",
                     "Cannot create folder " + (readOnly.path() / "out").string() + ": Read-only file system."});
  }
  for (const std::int32_t format : {brantic::kPdfOutput, brantic::kHtmlOutput, brantic::kTextOutput}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.destination.string() + " format " + std::to_string(format));
      EXPECT_FALSE(RunExport(format, false, c.destination));
      EXPECT_EQ(error_, c.error);
    }
  }
  EXPECT_EQ(testsupport::ReadFileBytes(file), "a file");
  if (!readOnly.mounted()) GTEST_SKIP() << "no read-only file system for the test: " << readOnly.reason();
}

// A PDF whose text layer cannot be rewritten, made through a work file (its name is not ASCII)
// or under a work name beside its output: the note names the output PDF, the cause the work
// file that could not be written.
TEST_F(PstErrorPlacesTest, TheTextLayerNoteNamesTheOutputPdf) {
  converter_.Behave({.writePdf = true, .radicalTextLayer = true});
  const struct {
    const char* name;
    bool merged;
    const char* destination;
    std::vector<std::string> outputs;
  } cases[] = {
      {"PDF per message", false, "out",
       {"Gr\xc3\xbc\xc3\x9f" "e 1.pdf", "Gr\xc3\xbc\xc3\x9f" "e 2.pdf", "Gr\xc3\xbc\xc3\x9f" "e 3.pdf", "Hello.pdf"}},
      {"merged PDF", true, "\xc3\xbc" "ber", {"combined.pdf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path destination = runtime_.path() / c.name / c.destination;
    const fs::path resultFile = runtime_.path() / "notes.txt";
    const testsupport::GatedRun run = testsupport::RunGated(
        [&] {
          testsupport::PstLogCapture log;
          const bool exported = Export(c.merged, destination);
          std::ofstream notes(resultFile);
          for (const std::string& note : log.SinkTextsTagged("pdf_text_layer")) notes << note << "\n";
          return exported ? 0 : 1;
        },
        [](const testsupport::GatedCall& call) {
          // The rewrite of the text layer is written aside of the converter's PDF, a work file in
          // the work folder or beside the output; the copy of a work PDF to its output is let be.
          const std::string name = fs::path(call.path).filename().string();
          const std::size_t aside = name.find(".pdf.tmp-");
          const bool rewrite = call.kind == testsupport::GatedCall::Kind::kWrite && aside != std::string::npos &&
                               name.find(".tmp-") < aside && testsupport::MadeByThisProgram(call);
          return rewrite ? testsupport::GateVerdict::Fail(ENOSPC) : testsupport::GateVerdict::GoOn();
        });
    if (!run.available) GTEST_SKIP() << run.unavailableReason;
    EXPECT_EQ(run.exitCode, 0) << error_;
    const std::vector<std::string> notes = testsupport::ReadFileLines(resultFile);
    ASSERT_EQ(notes.size(), c.outputs.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const std::string output = (destination / c.outputs[i]).string();
      EXPECT_EQ(notes[i].rfind("The text layer of " + output + " keeps its radicals: Cannot write ", 0), 0u)
          << notes[i];
      EXPECT_NE(notes[i].find(": No space left on device."), std::string::npos) << notes[i];
      EXPECT_TRUE(testsupport::ReadFileBytes(output) == testsupport::ReadFileBytes(converter_.pdf())) << output;
    }
  }
}

}  // namespace
}  // namespace pst_error_places
