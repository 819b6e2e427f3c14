// Runs the real HTML-to-PDF converter; skipped where it is not installed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <thread>

#include "emlconv/eml_convert.h"
#include "mail/helpers/file_helpers.h"
#include "platform/process_runner.h"
#include "platform/text.h"
#include "tests/emlconv/golden_folder.h"
#include "tests/support/pdf_text.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/solid_bitmap.h"

namespace {
using namespace quillfen;
namespace fs = std::filesystem;

using emlconvtest::kGoldenFolder;
// The converter every test runs; SetUp skips when it is absent. Most tests also pass the same path
// as a wide literal, so both must change together.
const fs::path kConverter = "/usr/bin/wkhtmltopdf";

// Runs a helper tool with a 30-second limit and returns only its captured output text; the exit
// state is not looked at, so callers just search the text.
std::string RunTool(const std::string& program, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.program = program;
  request.arguments = std::move(arguments);
  request.timeout = std::chrono::seconds(30);
  return platform::RunProcess(request).output.text;
}

// Answers every HTTP request on 127.0.0.1 with a small page and counts the connections.
class CountingHttpServer {
 public:
  CountingHttpServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address binds port 0, so the system picks a free loopback port, read back with
    // getsockname below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 8);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    // Converted to host byte order for building URLs.
    port_ = ntohs(address.sin_port);
    // Started last, once the socket listens, so Serve only ever polls a ready socket.
    thread_ = std::thread([this] { Serve(); });
  }
  ~CountingHttpServer() {
    // Serve rechecks the flag at least every 50 ms through poll's timeout, so join returns soon;
    // the socket is closed only after the thread has stopped using it.
    stop_ = true;
    thread_.join();
    ::close(socket_);
  }
  int port() const { return port_; }
  // Counts accepted connections, not requests; read atomically while the server thread runs.
  int connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd wait{socket_, POLLIN, 0};
      // Timeouts and poll errors both just loop back to check the stop flag.
      if (::poll(&wait, 1, 50) <= 0) continue;
      const int client = ::accept(socket_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections_;
      // HTTP/1.0 with the connection closed after the reply, so the body needs no Content-Length;
      // the marker text would show in the PDF if the page were ever loaded.
      const char reply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>REMOTE-SECRET</p>";
      // sizeof reply - 1 leaves out the array's terminating NUL; MSG_NOSIGNAL keeps a client that
      // already hung up from raising SIGPIPE in the test process.
      [[maybe_unused]] ssize_t sent = ::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
      ::close(client);
    }
  }
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

class RealConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp leaves the test body unrun.
    if (!fs::exists(kConverter)) GTEST_SKIP() << "no wkhtmltopdf";
  }
  testsupport::ScratchFolder scratch_;
};

TEST_F(RealConverterTest, MessageBecomesAPdfWithItsSubjectAndBody) {
  // A non-ASCII output name checks that the path survives the UTF-8 to wide conversion.
  const fs::path pdf = scratch_.path() / "Grüße.pdf";
  ASSERT_TRUE(ConvertEmlFileAs(platform::Utf8ToWide((kGoldenFolder / "plain.eml").string()).c_str(),
                               platform::Utf8ToWide(pdf.string()).c_str(), 0, L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  // "-" makes pdftotext write the text to standard output, which RunTool returns.
  const std::string text = RunTool("/usr/bin/pdftotext", {pdf.string(), "-"});
  EXPECT_NE(text.find("Plain <b> note"), std::string::npos) << text;
  EXPECT_NE(text.find("Hello Bob & friends,"), std::string::npos) << text;
}

TEST_F(RealConverterTest, HostileMailReachesNeitherLocalFilesNorTheNetwork) {
  CountingHttpServer server;
  const fs::path outside = scratch_.path() / "outside";
  fs::create_directories(outside);
  WriteFileBytes(outside / "secret.bmp", testsupport::SolidBitmap(97, 61, "\x40\x40\x40"));
  WriteFileBytes(outside / "secret.html", "<p>LOCAL-SECRET</p>");
  const std::string remote = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string html = "<p>Hostile body</p><img src=\"cid:ok@x\">"
                           "<img src=\"file://" + (outside / "secret.bmp").string() + "\">"
                           "<iframe src=\"file://" + (outside / "secret.html").string() + "\"></iframe>"
                           "<img src=\"" + remote + "/remote.bmp\"><iframe src=\"" + remote + "/r.html\"></iframe>"
                           "<link rel=\"stylesheet\" href=\"" + remote + "/s.css\">";
  // The inline picture is base64 of a 33x21 bitmap, built here.
  const std::string inlineBitmap = testsupport::SolidBitmap(33, 21, "\x40\x40\x40");
  std::string base64;
  {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // Encodes whole 3-byte groups only and writes no padding, which is why the size check below
    // must hold.
    for (; i + 2 < inlineBitmap.size(); i += 3) {
      const unsigned v = (static_cast<unsigned char>(inlineBitmap[i]) << 16) |
                         (static_cast<unsigned char>(inlineBitmap[i + 1]) << 8) |
                         static_cast<unsigned char>(inlineBitmap[i + 2]);
      // Four 6-bit indexes, high bits first, from the 24-bit group.
      for (int s = 18; s >= 0; s -= 6) base64 += kAlphabet[(v >> s) & 63];
      if (base64.size() % 77 == 76) base64 += "\r\n";
    }
    ASSERT_EQ(i, inlineBitmap.size()) << "bitmap size must be a multiple of three";
  }
  // The html part and the bitmap part share a multipart/related body; the bitmap's Content-ID is
  // the one the cid link names.
  const std::string eml = "From: Mallory <m@example.com>\r\nTo: you@example.org\r\nSubject: Hostile\r\n"
                          "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n"
                          "--b\r\nContent-Type: text/html\r\n\r\n" + html +
                          "\r\n--b\r\nContent-Type: image/bmp\r\nContent-ID: <ok@x>\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\n" + base64 + "\r\n--b--\r\n";
  const fs::path emlPath = scratch_.path() / "hostile.eml";
  WriteFileBytes(emlPath, eml);
  const fs::path pdf = scratch_.path() / "hostile.pdf";
  ASSERT_TRUE(ConvertEmlFileAs(platform::Utf8ToWide(emlPath.string()).c_str(),
                               platform::Utf8ToWide(pdf.string()).c_str(), 0, L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  const std::string text = RunTool("/usr/bin/pdftotext", {pdf.string(), "-"});
  EXPECT_NE(text.find("Hostile body"), std::string::npos);
  EXPECT_EQ(text.find("LOCAL-SECRET"), std::string::npos);
  EXPECT_EQ(text.find("REMOTE-SECRET"), std::string::npos);
  // pdfimages -list prints one row per image with its width and height; the 33x21 row shows the
  // cid picture was embedded, and no 97x61 row means the outside bitmap was not.
  const std::string images = RunTool("/usr/bin/pdfimages", {"-list", pdf.string()});
  EXPECT_TRUE(std::regex_search(images, std::regex(" image +33 +21 "))) << "the job's own picture is shown\n" << images;
  EXPECT_FALSE(std::regex_search(images, std::regex(" image +97 +61 "))) << images;
  // Zero means the converter never opened a connection to the server.
  EXPECT_EQ(server.connections(), 0);
}

// A stand-in for the converter that runs the real one with its name lookups observed:
// under strace (a connection to port 53 or to a resolver socket is a lookup), else in a
// network namespace of its own (a lookup then shows as a host-not-found message).
class ObservedConverter {
 public:
  // Both files live in the given folder. Tries strace first, then unshare -n; when neither runs
  // here, usable_ stays false and the test skips.
  explicit ObservedConverter(const fs::path& folder) : script_(folder / "observed-wkhtmltopdf"), log_(folder / "observed.log") {
    std::string command;
    if (Works("/usr/bin/strace", {"-f", "-o", "/dev/null", "/bin/true"})) {
      // -f follows child processes and -e limits the log to connect, sendto and sendmsg calls;
      // exec lets the traced converter replace the shell.
      command = "exec /usr/bin/strace -f -qq -e trace=connect,sendto,sendmsg -o '" + log_.string() + "' ";
      traced_ = true;
    } else if (Works("/usr/bin/unshare", {"-n", "/bin/true"})) {
      // A fresh network namespace has no outside network, so a lookup fails; stderr goes to the
      // log, where the converter's host-not-found messages land.
      command = "exec 2>'" + log_.string() + "' /usr/bin/unshare -n ";
    } else {
      return;
    }
    // "$@" passes every argument the caller gives on to the converter unchanged.
    WriteFileBytes(script_, "#!/bin/sh\n" + command + kConverter.string() + " \"$@\"\n");
    // Owner read, write and execute, so the script can be run as the converter.
    fs::permissions(script_, fs::perms::owner_all);
    usable_ = true;
  }
  bool usable() const { return usable_; }
  const fs::path& tool() const { return script_; }
  // The lines of the run's log that show a name lookup.
  std::string Lookups() const {
    // Keeps only log lines that match the chosen method's lookup patterns; an empty result means
    // none matched.
    std::string log, found;
    ReadFileBytes(log_, log);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      // Under strace a connection to port 53 prints as htons(53), and a resolver socket path
      // contains /resolve; otherwise the converter's failure messages are matched.
      const bool lookup = traced_ ? line.find("htons(53)") != std::string::npos || line.find("/resolve") != std::string::npos
                                  : line.find("not found") != std::string::npos || line.find("HostNotFound") != std::string::npos;
      if (lookup) found += line + "\n";
    }
    return found;
  }

 private:
  // True only when the program exists, exits normally and returns 0; a timeout or a signal counts
  // as not working, so an installed tool that fails here is not used.
  static bool Works(const std::string& program, std::vector<std::string> arguments) {
    if (!fs::exists(program)) return false;
    platform::ProcessRequest request;
    request.program = program;
    request.arguments = std::move(arguments);
    request.timeout = std::chrono::seconds(30);
    const platform::ProcessResult result = platform::RunProcess(request);
    return result.state == platform::ProcessState::kExited && result.exitCode == 0;
  }
  fs::path script_;
  fs::path log_;
  // Chooses which patterns Lookups looks for.
  bool traced_ = false;
  bool usable_ = false;
};

TEST_F(RealConverterTest, TrackingImagesAndARefreshMakeNoNameLookup) {
  ObservedConverter observed(scratch_.path());
  if (!observed.usable()) GTEST_SKIP() << "neither strace nor unshare -n works here";
  // Remote references of many kinds, all named by host name rather than address, so fetching any
  // of them would first need a lookup: a meta refresh, a CSS @import and url(), a 1x1 picture,
  // srcset, a link and a table background.
  const std::string eml =
      "From: Shop <news@shop.example>\r\nTo: you@example.org\r\nSubject: Offers\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/html; charset=utf-8\r\n\r\n"
      "<html><head><meta http-equiv=\"refresh\" content=\"0; url=http://refresh.example.net/\">"
      "<style>@import \"https://css.example.net/a.css\"; p{background:url(//bg.example.net/b.png)}</style></head>"
      "<body><p>Offer text stays</p><img src=\"http://tracker.example.com/p.gif\" width=1 height=1>"
      "<img srcset=\"https://cdn.example.org/x.png 2x\"><a href=\"https://shop.example/\">shop</a>"
      "<table background=\"ftp://files.example.org/t.png\"><tr><td>cell</td></tr></table></body></html>\r\n";
  const fs::path emlPath = scratch_.path() / "offers.eml";
  WriteFileBytes(emlPath, eml);
  const fs::path pdf = scratch_.path() / "offers.pdf";
  // The wrapper script is given as the converter, so its log covers this run.
  ASSERT_TRUE(ConvertEmlFileAs(platform::Utf8ToWide(emlPath.string()).c_str(), platform::Utf8ToWide(pdf.string()).c_str(),
                               0, platform::Utf8ToWide(observed.tool().string()).c_str()))
      << GetEmlLastError();
  EXPECT_EQ(observed.Lookups(), "");
  const std::string text = RunTool("/usr/bin/pdftotext", {pdf.string(), "-"});
  EXPECT_NE(text.find("Offer text stays"), std::string::npos) << text;
}

// fc-list :lang=ja lists installed fonts that cover Japanese; empty output skips the test.
TEST_F(RealConverterTest, JapaneseSubjectIsReadableInThePdf) {
  if (RunTool("/usr/bin/fc-list", {":lang=ja"}).empty()) GTEST_SKIP() << "no Japanese font installed (scripts/setup.sh)";
  // The subject is a base64 encoded word and the body raw ISO-2022-JP with its escape sequences;
  // both must reach the PDF as UTF-8 text.
  const std::string eml = "From: a@example.org\r\nSubject: =?UTF-8?B?5pel5pys6Kqe44Gu5Lu25ZCN?=\r\n"
                          "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1b$B$3$s$K$A$O\x1b(B\r\n";
  const fs::path emlPath = scratch_.path() / "ja.eml";
  WriteFileBytes(emlPath, eml);
  const fs::path pdf = scratch_.path() / "ja.pdf";
  ASSERT_TRUE(ConvertEmlFileAs(platform::Utf8ToWide(emlPath.string()).c_str(), platform::Utf8ToWide(pdf.string()).c_str(),
                               0, L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  const std::string text = RunTool("/usr/bin/pdftotext", {pdf.string(), "-"});
  // The subject; the first character is left out, as the font maps its glyph back to the
  // look-alike radical.
  EXPECT_NE(text.find("\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D"), std::string::npos) << text;
  EXPECT_NE(text.find("\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"), std::string::npos)
      << text;  // the body, read from ISO-2022-JP
}

TEST_F(RealConverterTest, ALongWordIsWrappedNotCut) {
  // PdfTextWithoutBlanks must contain this word whole, so any part lost at the page edge fails the
  // search.
  const std::string word = testsupport::LongWord(4112, 'W');
  const fs::path emlPath = scratch_.path() / "long.eml";
  WriteFileBytes(emlPath, "From: a@example.org\r\nSubject: long\r\nContent-Type: text/html\r\n\r\n<p>" + word + "</p>\r\n");
  const fs::path pdf = scratch_.path() / "long.pdf";
  ASSERT_TRUE(ConvertEmlFileAs(platform::Utf8ToWide(emlPath.string()).c_str(), platform::Utf8ToWide(pdf.string()).c_str(),
                               0, L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  EXPECT_NE(testsupport::PdfTextWithoutBlanks(pdf).find(word), std::string::npos);
}

// Lines that the page's styles keep on one line are wrapped, alone and in a combined batch,
// and a pre element keeps its line breaks.
TEST_F(RealConverterTest, TextKeptOnOneLineIsWrappedNotCut) {
  const fs::path emlPath = scratch_.path() / "wide.eml";
  WriteFileBytes(emlPath, "From: a@example.org\r\nSubject: wide\r\nContent-Type: text/html\r\n\r\n" +
                              testsupport::UnwrappedLinesHtml() + "\r\n");
  const fs::path pdf = scratch_.path() / "wide.pdf";
  ASSERT_TRUE(ConvertEmlFileAs(platform::Utf8ToWide(emlPath.string()).c_str(), platform::Utf8ToWide(pdf.string()).c_str(),
                               0, L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  // An empty result means no wide line is missing; the pdftotext check then shows the pre
  // element's line break kept.
  EXPECT_EQ(testsupport::MissingWideLines(testsupport::PdfTextWithoutBlanks(pdf)), "");
  EXPECT_NE(RunTool("/usr/bin/pdftotext", {pdf.string(), "-"}).find("a299\nsecond line"), std::string::npos);

  // The wide strings stay alive in this array, so the pointers in list remain valid for the call.
  const std::wstring inputs[] = {platform::Utf8ToWide(emlPath.string()), platform::Utf8ToWide(emlPath.string())};
  const wchar_t* list[] = {inputs[0].c_str(), inputs[1].c_str()};
  EmlConvertOptions options;
  // The same message twice, combined into one PDF, which must also keep every wide line.
  options.combine = 1;
  const fs::path combined = scratch_.path() / "combined.pdf";
  ASSERT_TRUE(ConvertEmlBatch(list, 2, platform::Utf8ToWide(combined.string()).c_str(), &options, L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  EXPECT_EQ(testsupport::MissingWideLines(testsupport::PdfTextWithoutBlanks(combined)), "");
}

// A table of 2400 px in four cells of 600 keeps its words in the PDF.
TEST_F(RealConverterTest, AWideTableKeepsItsWords) {
  const testsupport::WideLayoutPage page = testsupport::WideLayoutPages().front();
  const fs::path emlPath = scratch_.path() / "table.eml";
  WriteFileBytes(emlPath, "From: a@example.org\r\nSubject: table\r\nContent-Type: text/html\r\n\r\n<html><body>" +
                              page.body + "</body></html>\r\n");
  const fs::path pdf = scratch_.path() / "table.pdf";
  ASSERT_TRUE(ConvertEmlFileAs(platform::Utf8ToWide(emlPath.string()).c_str(), platform::Utf8ToWide(pdf.string()).c_str(),
                               0, L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  // At least 97% of the page's words must be found among the PDF's words.
  EXPECT_GE(testsupport::KeptWordShare(page.text, testsupport::PdfWords(pdf)), 0.97);
}

}  // namespace
