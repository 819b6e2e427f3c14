// Runs the real HTML-to-PDF converter; skipped where it is not installed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "emlconv/eml_convert.h"
#include "mail/helpers/file_helpers.h"
#include "platform/process_runner.h"
#include "platform/text.h"
#include "tests/emlconv/golden_folder.h"
#include "tests/support/scratch_folder.h"

namespace {
using namespace quillfen;
namespace fs = std::filesystem;

using emlconvtest::kGoldenFolder;
const fs::path kConverter = "/usr/bin/wkhtmltopdf";

std::string RunTool(const std::string& program, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.program = program;
  request.arguments = std::move(arguments);
  request.timeout = std::chrono::seconds(30);
  return platform::RunProcess(request).output.text;
}

// A 24-bit BMP of one colour.
std::string Bitmap(int width, int height) {
  const int rowBytes = (width * 3 + 3) & ~3;
  const int size = 54 + rowBytes * height;
  std::string bmp(size, '\0');
  auto put32 = [&](int at, int value) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  bmp[26] = 1;
  bmp[28] = 24;
  for (int i = 54; i < size; ++i) bmp[i] = static_cast<char>(0x40);
  return bmp;
}

// Answers every HTTP request on 127.0.0.1 with a small page and counts the connections.
class CountingHttpServer {
 public:
  CountingHttpServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 8);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~CountingHttpServer() {
    stop_ = true;
    thread_.join();
    ::close(socket_);
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd wait{socket_, POLLIN, 0};
      if (::poll(&wait, 1, 50) <= 0) continue;
      const int client = ::accept(socket_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections_;
      const char reply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>REMOTE-SECRET</p>";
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
    if (!fs::exists(kConverter)) GTEST_SKIP() << "no wkhtmltopdf";
  }
  testsupport::ScratchFolder scratch_;
};

TEST_F(RealConverterTest, MessageBecomesAPdfWithItsSubjectAndBody) {
  const fs::path pdf = scratch_.path() / "Grüße.pdf";
  ASSERT_TRUE(ConvertEmlFileAs(platform::Utf8ToWide((kGoldenFolder / "plain.eml").string()).c_str(),
                               platform::Utf8ToWide(pdf.string()).c_str(), 0, L"/usr/bin/wkhtmltopdf"))
      << GetEmlLastError();
  const std::string text = RunTool("/usr/bin/pdftotext", {pdf.string(), "-"});
  EXPECT_NE(text.find("Plain <b> note"), std::string::npos) << text;
  EXPECT_NE(text.find("Hello Bob & friends,"), std::string::npos) << text;
}

TEST_F(RealConverterTest, HostileMailReachesNeitherLocalFilesNorTheNetwork) {
  CountingHttpServer server;
  const fs::path outside = scratch_.path() / "outside";
  fs::create_directories(outside);
  WriteFileBytes(outside / "secret.bmp", Bitmap(97, 61));
  WriteFileBytes(outside / "secret.html", "<p>LOCAL-SECRET</p>");
  const std::string remote = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string html = "<p>Hostile body</p><img src=\"cid:ok@x\">"
                           "<img src=\"file://" + (outside / "secret.bmp").string() + "\">"
                           "<iframe src=\"file://" + (outside / "secret.html").string() + "\"></iframe>"
                           "<img src=\"" + remote + "/remote.bmp\"><iframe src=\"" + remote + "/r.html\"></iframe>"
                           "<link rel=\"stylesheet\" href=\"" + remote + "/s.css\">";
  // The inline picture is base64 of a 33x21 bitmap, built here.
  const std::string inlineBitmap = Bitmap(33, 21);
  std::string base64;
  {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 2 < inlineBitmap.size(); i += 3) {
      const unsigned v = (static_cast<unsigned char>(inlineBitmap[i]) << 16) |
                         (static_cast<unsigned char>(inlineBitmap[i + 1]) << 8) |
                         static_cast<unsigned char>(inlineBitmap[i + 2]);
      for (int s = 18; s >= 0; s -= 6) base64 += kAlphabet[(v >> s) & 63];
      if (base64.size() % 77 == 76) base64 += "\r\n";
    }
    ASSERT_EQ(i, inlineBitmap.size()) << "bitmap size must be a multiple of three";
  }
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
  const std::string images = RunTool("/usr/bin/pdfimages", {"-list", pdf.string()});
  EXPECT_TRUE(std::regex_search(images, std::regex(" image +33 +21 "))) << "the job's own picture is shown\n" << images;
  EXPECT_FALSE(std::regex_search(images, std::regex(" image +97 +61 "))) << images;
  EXPECT_EQ(server.connections(), 0);
}

}  // namespace
