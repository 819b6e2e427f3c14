/*
 * Checks the bug report: the exact multipart body made from form parts, which parts a report holds
 * and which dumps and logs fit the size limits, the choice of dumps when there are too many, and
 * sending through a loopback HTTP server with its statuses, network errors, bad URLs, a note-only
 * report and a cancel. It also checks the OS description text and how a home folder in a path
 * becomes %USER%.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "services/report/bug_report.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/scratch_folder.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// Writes size bytes of fill in chunks of 1 MiB, so large files need no buffer of their whole size;
// a size of 0 leaves an empty file.
void WriteBytes(const fs::path& path, std::size_t size, char fill = 'x') {
  std::ofstream out(path, std::ios::binary);
  const std::string chunk(1 << 20, fill);
  for (std::size_t left = size; left > 0;) {
    const std::size_t piece = std::min(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(piece));
    left -= piece;
  }
}

TEST(AppendFormPart, TextAndFilePartsByteForByte) {
  FormPart text;
  text.name = "note";
  text.value = "hello";
  FormPart file;
  file.name = "log";
  file.fileName = "kestrelvan.log";
  file.contentType = "text/plain";
  file.data = {'a', '\0', 'b'};
  // Each part opens with two hyphens and the boundary, a text part carries only its name, a file
  // part adds filename and Content-Type, the data goes in byte for byte including the zero byte,
  // and the body ends with the boundary followed by two hyphens.
  const std::string body = BuildMultipartBody({text, file}, kReportBoundary);
  const std::string expected = std::string(
      "------KestrelvanLogBoundary8f21ac\r\n"
      "Content-Disposition: form-data; name=\"note\"\r\n"
      "\r\n"
      "hello\r\n"
      "------KestrelvanLogBoundary8f21ac\r\n"
      "Content-Disposition: form-data; name=\"log\"; filename=\"kestrelvan.log\"\r\n"
      "Content-Type: text/plain\r\n"
      "\r\n"
      "a") + std::string(1, '\0') + "b\r\n"
      "------KestrelvanLogBoundary8f21ac--\r\n";
  EXPECT_EQ(body, expected);
}

std::vector<std::string> PartNames(const std::vector<FormPart>& parts) {
  std::vector<std::string> names;
  for (const FormPart& part : parts) names.push_back(part.name);
  return names;
}

// Picks dump, dump2 and so on by prefix while leaving out the dumps_found count.
std::vector<std::string> DumpFiles(const std::vector<FormPart>& parts) {
  std::vector<std::string> files;
  for (const FormPart& part : parts) {
    if (part.name.starts_with("dump") && part.name != "dumps_found") files.push_back(part.fileName);
  }
  return files;
}

std::string ValueOf(const std::vector<FormPart>& parts, const std::string& name) {
  for (const FormPart& part : parts) {
    if (part.name == name) return part.value;
  }
  return "<none>";
}

TEST(BuildReportParts, DumpSelectionAndLimits) {
  testsupport::ScratchFolder folder;
  const fs::path log = folder.path() / "kestrelvan.log";
  WriteBytes(log, 100);
  std::vector<fs::path> six;
  for (int i = 1; i <= 6; ++i) {
    six.push_back(folder.path() / ("D" + std::to_string(i) + ".dmp"));
    WriteBytes(six.back(), 1000);
  }
  ReportContent content;
  content.logFile = log;
  content.note = L"It broke \u00E9";
  content.email = L"m\u00FCller@example.org";
  content.dumps = six;
  const std::vector<FormPart> parts = BuildReportParts(content);
  // The order is six fixed text parts, the dump count, the log, then at most four dumps named
  // dump, dump2, dump3 and dump4.
  EXPECT_EQ(PartNames(parts),
            (std::vector<std::string>{"product", "sku", "version", "os", "note", "email",
                                      "dumps_found", "log", "dump", "dump2", "dump3", "dump4"}));
  // Of six dumps, the first and the last three are kept, as ChooseDumps picks them.
  EXPECT_EQ(DumpFiles(parts), (std::vector<std::string>{"D1.dmp", "D4.dmp", "D5.dmp", "D6.dmp"}));
  EXPECT_EQ(ValueOf(parts, "dumps_found"), "6");
  EXPECT_EQ(ValueOf(parts, "email"), "m\xC3\xBCller@example.org");
  EXPECT_EQ(ValueOf(parts, "product"), "Parcelwick");

  // Unticked: no log, no dumps, the count still sent.
  content.includeDiagnostics = false;
  const std::vector<FormPart> bare = BuildReportParts(content);
  // Without diagnostics seven text parts remain: product, sku, version, os, note, email and
  // dumps_found.
  EXPECT_EQ(bare.size(), 7u);
  EXPECT_EQ(ValueOf(bare, "dumps_found"), "6");

  // Two dumps of 30 MiB: only the first fits the 40 MiB total.
  const fs::path big1 = folder.path() / "big1.dmp";
  const fs::path big2 = folder.path() / "big2.dmp";
  WriteBytes(big1, 30u << 20);
  WriteBytes(big2, 30u << 20);
  ReportContent pair;
  pair.logFile = log;
  pair.dumps = {big1, big2};
  // 30 MiB plus 30 MiB exceeds the 40 MiB total, so the second dump is left out while the first is
  // still sent.
  EXPECT_EQ(DumpFiles(BuildReportParts(pair)), (std::vector<std::string>{"big1.dmp"}));

  // A 41 MiB dump is skipped; the next becomes "dump". An empty or oversized log is left out.
  const fs::path huge = folder.path() / "huge.dmp";
  WriteBytes(huge, 41u << 20);
  ReportContent skipped;
  skipped.logFile = folder.path() / "missing.log";
  skipped.dumps = {huge, six[1]};
  const std::vector<FormPart> afterSkip = BuildReportParts(skipped);
  EXPECT_EQ(DumpFiles(afterSkip), (std::vector<std::string>{"D2.dmp"}));
  // The 41 MiB dump is too big on its own and is skipped, yet dumps_found still reads 2, counting
  // the dumps offered rather than those sent.
  EXPECT_EQ(ValueOf(afterSkip, "dumps_found"), "2");
  // Sizes of 0 and of 2 MiB plus one byte both leave the log part out, so a log must be non-empty
  // and at most 2 MiB.
  for (const std::size_t logSize : {std::size_t{0}, std::size_t{(2u << 20) + 1}}) {
    WriteBytes(log, logSize);
    ReportContent noLog;
    noLog.logFile = log;
    const auto names = PartNames(BuildReportParts(noLog));
    EXPECT_EQ(std::count(names.begin(), names.end(), "log"), 0) << logSize;
  }
}

TEST(ChooseDumps, NewestAndThreeOldest) {
  const std::vector<fs::path> four{"a", "b", "c", "d"};
  EXPECT_EQ(ChooseDumps(four), four);
  // With five dumps the first and the last three are kept, so 2 is dropped.
  EXPECT_EQ(ChooseDumps({"1", "2", "3", "4", "5"}), (std::vector<fs::path>{"1", "3", "4", "5"}));
}

TEST(SendBugReport, StatusesAndNetworkErrors) {
  struct Case {
    int status;
    bool ok;
    std::string error;
  };
  // 200 and 302 both count as success; 404 and 500 fail with "HTTP" and the status as the error
  // text.
  const Case cases[] = {{200, true, ""}, {302, true, ""}, {404, false, "HTTP 404"},
                        {500, false, "HTTP 500"}};
  for (const Case& c : cases) {
    // Each case gets its own server that answers once with that status, so exactly one request is
    // recorded.
    testsupport::LoopbackHttpServer server({{c.status, "answer"}});
    ReportContent content;
    content.includeDiagnostics = false;
    content.note = L"note text";
    std::string error;
    EXPECT_EQ(SendBugReport(content, error, server.Url("/kvcrm/api/uploadlog.php")), c.ok) << c.status;
    EXPECT_EQ(error, c.error);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("POST /kvcrm/api/uploadlog.php HTTP/1.1\r\n"));
    EXPECT_NE(requests[0].find("Content-Type: multipart/form-data; boundary=----KestrelvanLogBoundary8f21ac"),
              std::string::npos);
    EXPECT_NE(requests[0].find("User-Agent: Kestrelvan "), std::string::npos);
    // Any Expect header, such as Expect: 100-continue, fails this check.
    EXPECT_EQ(requests[0].find("Expect:"), std::string::npos);
    EXPECT_NE(requests[0].find("note text"), std::string::npos);
  }
  std::string error;
  ReportContent content;
  // ClosedLoopbackPort gives a port with nothing listening, so the failure is a network error
  // rather than an HTTP status.
  EXPECT_FALSE(SendBugReport(content, error,
                             "http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/"));
  EXPECT_TRUE(error.starts_with("Network error (")) << error;
  // Text that is no URL and a scheme other than HTTP both give "Bad URL".
  EXPECT_FALSE(SendBugReport(content, error, "not a url"));
  EXPECT_EQ(error, "Bad URL");
  EXPECT_FALSE(SendBugReport(content, error, "ftp://127.0.0.1/"));
  EXPECT_EQ(error, "Bad URL");
}

TEST(SendBugReportNote, TheNoteAloneWithoutDiagnostics) {
  // The server answers 200 and then 500, so the first note is accepted and the second refused.
  testsupport::LoopbackHttpServer server({{200, "ok"}, {500, "no"}});
  EXPECT_TRUE(SendBugReportNote(L"only a note \u00e9", server.Url("/kvcrm/api/uploadlog.php")));
  EXPECT_FALSE(SendBugReportNote(L"refused", server.Url("/kvcrm/api/uploadlog.php")));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("only a note \xc3\xa9"), std::string::npos);
  // A note-only report still sends the email part with an empty value and dumps_found as 0, but no
  // log part.
  EXPECT_NE(requests[0].find("name=\"email\"\r\n\r\n\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("name=\"dumps_found\"\r\n\r\n0\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].find("name=\"log\""), std::string::npos);
}

TEST(SendBugReport, ACancelAbandonsAnUploadTheServerNeverAnswers) {
  // The server is set up to leave the request unanswered, so only the cancel can end the upload
  // before the time-out.
  testsupport::LoopbackHttpServer silent({{200, "", true}});
  std::atomic<bool> cancel{false};
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  ReportContent content;
  std::string error;
  // The flag goes in by pointer and is set from the other thread after 200 ms, while the upload is
  // waiting.
  EXPECT_FALSE(SendBugReport(content, error, silent.Url("/kvcrm/api/uploadlog.php"), &cancel));
  canceller.join();
  // Abandoned by the cancel (42), not ended by the two-minute time-out (28).
  EXPECT_TRUE(error.starts_with("Network error (42:")) << error;
}

TEST(ReportTexts, OsDescriptionAndAnonymizedPaths) {
  const std::wstring os = GetOsDescription();
  // Only the shape of the OS text is checked: it contains " build " and ends with a closing
  // parenthesis.
  EXPECT_NE(os.find(L" build "), std::wstring::npos);
  EXPECT_EQ(os.back(), L')');
  struct Case {
    const wchar_t* path;
    const wchar_t* home;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"/home/ann/Documents/a.txt", L"/home/ann", L"%USER%/Documents/a.txt"},
      {L"/home/ann/Documents/a.txt", L"/home/ann/", L"%USER%/Documents/a.txt"},
      {L"/srv/home/bob/x", L"/root", L"%USER%/x"},
      {L"/home/annie/x", L"/home/ann", L"%USER%/x"},
      {L"/home/bob", L"", L"%USER%"},
      {L"/tmp/x", L"/home/ann", L"/tmp/x"},
      {L"", L"/home/ann", L""},
  };
  // The home folder matches only up to a separator, so a longer user name that begins with the
  // home folder's name is not cut short; a path with a home/name part is replaced through that
  // name even when it is not the given home, as the /srv and empty-home cases show; other paths
  // and the empty path pass through unchanged.
  for (const Case& c : cases) EXPECT_EQ(AnonymizeUserPath(c.path, c.home), c.expected) << c.path;
}

}  // namespace
}  // namespace report
