// EML to PDF when the converter fails: the user's text says what could not be made and why
// without the program's name; the log keeps the program's own words.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "emlconv/converter_fault_text.h"
#include "emlconv/eml_convert.h"
#include "emlconv/offline_pdf.h"
#include "mail/log/eml_log.h"
#include "platform/text.h"
#include "tests/emlconv/golden_folder.h"
#include "tests/mail/support/fake_converter.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace eml_converter_faults {
namespace {

using namespace quillfen;

// Paths as wide strings for the C-style conversion calls, which take wchar_t text.
std::wstring Wide(const fs::path& path) { return platform::Utf8ToWide(path.string()); }

// A static buffer, because the log callback captures nothing and can reach only this.
std::string& LoggedLines() {
  static std::string lines;
  return lines;
}

// The EML log's lines while it lives.
class LogCapture {
 public:
  // Empties the buffer and appends every EML log line to it with a newline; the callback's first
  // argument is ignored.
  LogCapture() {
    LoggedLines().clear();
    SetEmlLogCallback([](const char*, const char* line) { LoggedLines() += std::string(line) + "\n"; });
  }
  // Unhooks the callback so later tests no longer write into the buffer.
  ~LogCapture() { SetEmlLogCallback(nullptr); }
  const std::string& text() const { return LoggedLines(); }
};

TEST(EmlConverterFaults, EachFaultIsToldInTheUsersTermsAndLoggedInTheProgramsWords) {
  testsupport::ScratchFolder tools;
  testsupport::ScratchFolder out;
  testsupport::FakeConverter converter(tools.path());
  // An executable script whose interpreter does not exist, so it cannot be started.
  const fs::path unstartable = tools.path() / "unstartable";
  std::ofstream(unstartable) << "#!/nonexistent/interpreter\n";
  fs::permissions(unstartable, fs::perms::owner_all);
  testsupport::ScratchFolder emptyPath;
  // Each case: the fake's behaviour, the tool path passed, whether the batch call or the
  // single-file call is made, the reason the user reads, and a piece of the log line.
  const struct {
    const char* name;
    testsupport::FakeConverterBehaviour behaviour;
    fs::path tool;  // empty: looked up, with none to find
    bool combined;
    std::string why;
    std::string logged;
  } cases[] = {
      {"a failing converter", {.stderrBytes = 8, .exitCode = 2}, converter.tool(), false,
       "the PDF converter failed with code 2", "wkhtmltopdf exited with code 2. Stderr: "},
      {"a failing converter in a combined batch", {.exitCode = 2}, converter.tool(), true,
       "the PDF converter failed with code 2", "wkhtmltopdf exited with code 2."},
      {"no output", {}, converter.tool(), false, "the PDF converter wrote nothing",
       "wkhtmltopdf wrote nothing to "},
      {"a cut PDF", {.writePdf = true, .pdfCutBytes = 300}, converter.tool(), false,
       "the PDF converter wrote an incomplete PDF", "wkhtmltopdf wrote an incomplete PDF for "},
      {"a converter that cannot start", {}, unstartable, false, "the PDF converter could not be started",
       "CreateProcess failed for wkhtmltopdf."},
      {"a converter that is not there", {}, tools.path() / "none", false, "the PDF converter was not found",
       "wkhtmltopdf.exe not found."},
      {"no converter to look up", {}, {}, false, "the PDF converter was not found", "no wkhtmltopdf found for "},
      {"no converter to look up for a combined batch", {}, {}, true, "the PDF converter was not found",
       "no wkhtmltopdf found for "},
  };
  // Every case converts the same golden plain.eml; the list of one feeds the batch call.
  const std::wstring plain = Wide(emlconvtest::kGoldenFolder / "plain.eml");
  const wchar_t* list[] = {plain.c_str()};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    converter.Behave(c.behaviour);
    EmlConvertOptions options;
    options.combine = c.combined ? 1 : 0;
    const fs::path output = out.path() / (c.combined ? "all.pdf" : "plain.pdf");
    testsupport::ScopedEnvironment environment;
    // With no tool given, QUILLFEN_WKHTMLTOPDF is removed and PATH points at an empty folder, so
    // the lookup finds nothing.
    if (c.tool.empty()) {
      environment.Unset("QUILLFEN_WKHTMLTOPDF");
      environment.Set("PATH", emptyPath.path().string());
    }
    const std::wstring tool = Wide(c.tool);
    // Made just before the call, so only this case's log lines are captured.
    LogCapture log;
    EXPECT_FALSE(c.combined ? ConvertEmlBatch(list, 1, Wide(output).c_str(), &options, tool.c_str())
                            : ConvertEmlFile(plain.c_str(), Wide(output).c_str(), &options, tool.c_str()));
    // The user's text follows one pattern, "Cannot make the PDF <output>: <why>.", and none of the
    // expected reasons names the converter, which only the log line carries.
    EXPECT_EQ(std::string(GetEmlLastError()), "Cannot make the PDF " + output.string() + ": " + c.why + ".");
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
  }
}

// A page the converter does not finish in time, and the faults that a test cannot build, in
// the same words.
TEST(EmlConverterFaults, SlowAndOverlongRunsAreToldInTheUsersTerms) {
  testsupport::ScratchFolder folder;
  testsupport::FakeConverter converter(folder.path());
  // The fake sleeps 20 seconds and the run is expected to end in a timeout.
  converter.Behave({.outputBytes = 600, .sleepSeconds = 20});
  const fs::path page = folder.path() / "page.html";
  std::ofstream(page) << "<p>page</p>";
  ProcessRunResult run;
  std::string error;
  LogCapture log;
  EXPECT_FALSE(RunOfflineWkhtmltopdf(converter.tool(), page, folder.path() / "page.pdf", 1, run, error));
  // rfind at 0 checks that the error begins with this text; the seconds that follow are not fixed.
  EXPECT_EQ(error.rfind("Cannot make the PDF " + (folder.path() / "page.pdf").string() +
                            ": the PDF converter did not finish within ",
                        0),
            0u)
      << error;
  EXPECT_NE(log.text().find("wkhtmltopdf timed out after "), std::string::npos) << log.text();

  const fs::path output = "/out/all.pdf";
  ProcessRunResult timedOut;
  timedOut.fault = ConverterFault::kTimedOut;
  timedOut.timedOut = true;
  // 120400 ms is written as 120 s in the user's text.
  timedOut.elapsedMilliseconds = 120400;
  ProcessRunResult overlong;
  overlong.fault = ConverterFault::kCommandTooLong;
  EXPECT_EQ(ConverterFaultText(timedOut, output),
            "Cannot make the PDF /out/all.pdf: the PDF converter did not finish within 120 s.");
  EXPECT_EQ(ConverterFaultText(overlong, output),
            "Cannot make the PDF /out/all.pdf: the PDF has too many parts for the PDF converter.");
  // A result with no fault gives an empty text.
  EXPECT_EQ(ConverterFaultText(ProcessRunResult{}, output), "");
}

}  // namespace
}  // namespace eml_converter_faults
