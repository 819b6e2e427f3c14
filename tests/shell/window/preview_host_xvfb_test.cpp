// The preview's web view on an X server: a hostile page shows its text while none of its
// scripts, remote loads, refreshes, frames, bases or forms act, and a clicked link goes to
// the opener instead of the view.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include <wx/frame.h>
#include <wx/webview.h>

#include "shell/window/html_preview_host.h"
#include "shell/window/preview_module.h"
#include "tests/support/scratch_folder.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace xvfbtest;

// A TCP listener on the loopback address that counts every connection made to it.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // Started only once the port is known. The thread uses this, so the destructor must join it
    // before any member goes.
    thread_ = std::thread([this] { Accept(); });
  }
  // stop_ is set first so Accept leaves its loop within one 20 ms poll. The join comes before
  // close, so the thread never polls a closed descriptor.
  ~LoopbackListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  // Each poll waits at most 20 ms, so stop_ is checked again at that rate. Every accepted
  // connection is counted and closed unread, so each request from a page adds one, whatever its
  // path.
  void Accept() {
    while (!stop_) {
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++connections_;
      close(client);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  // Atomic because Accept's thread raises it while the test thread reads it through connections().
  std::atomic<int> connections_{0};
  std::thread thread_;
};

class PreviewHostTest : public ::testing::Test {
 protected:
  // The frame must be on screen before the host builds its view inside it. A host that cannot make
  // a view skips the test with its error instead of failing it.
  void SetUp() override {
    ASSERT_GT(listener_.port(), 0);
    frame_ = new wxFrame(nullptr, wxID_ANY, L"preview", wxDefaultPosition, wxSize(800, 600));
    frame_->Show();
    PumpUntil([this] { return frame_->IsShownOnScreen(); }, 5s);
    if (!host_.Create(frame_, wxRect(0, 0, 780, 560), 1151)) {
      GTEST_SKIP() << "no web view here: " << wxString(host_.lastError());
    }
  }
  // The host goes before the frame that parents its view, and the pump lets the pending destroys
  // run.
  void TearDown() override {
    host_.Destroy();
    frame_->Destroy();
    PumpFor(100ms);
  }
  // Each name gets its own folder with preview.html in it. For example, WritePage("1", ...) writes
  // scratch/pst_preview/1/preview.html and returns that path.
  fs::path WritePage(const std::string& name, const std::string& html) {
    const fs::path folder = scratch_.path() / "pst_preview" / name;
    fs::create_directories(folder);
    std::ofstream(folder / "preview.html") << html;
    return folder / "preview.html";
  }
  // Shows a page and waits until it is in the view, then a while for what it might start.
  void Show(const fs::path& page, const wxString& title) {
    host_.Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return host_.view()->GetCurrentTitle() == title; }, 15s))
        << host_.view()->GetCurrentTitle();
    // The title shows only that the page loaded. This extra second gives any refresh, onload or
    // submit the page starts time to act.
    PumpFor(1000ms);
  }

  // Declared first, so it is destroyed last, after host_ and any view it made.
  LoopbackListener listener_;
  testsupport::ScratchFolder scratch_;
  // Declared before host_, so the vector exists whenever host_'s opener pushes into it.
  std::vector<std::string> opened_;
  HtmlPreviewHost host_{[this](const std::string& url) { opened_.push_back(url); }};
  wxFrame* frame_ = nullptr;
};

TEST_F(PreviewHostTest, HostilePageShowsItsTextAndNothingActs) {
  const fs::path outside = scratch_.path() / "outside.html";
  // A file page outside the preview's folder. Its image would reach the listener if the hostile
  // page's frame ever loaded it.
  std::ofstream(outside) << "<img src=\"" << listener_.Url("from-frame") << "\">";
  const fs::path marker = scratch_.path() / "marker.txt";
  const std::string markerUrl = "file://" + marker.string();
  // Every remote target points at the listener, so one connection shows that something acted. The
  // inline script would change the title and move to the marker's file URL.
  const std::string page =
      "<!DOCTYPE html><html><head><title>Hostile page</title>"
      "<meta http-equiv=\"refresh\" content=\"0;url=" + listener_.Url("refresh") + "\">"
      "<base href=\"" + listener_.Url("base/") + "\">"
      "<link rel=\"stylesheet\" href=\"" + listener_.Url("style.css") + "\">"
      "<script>document.title = 'script ran'; location = '" + markerUrl + "';</script>"
      "<script src=\"" + listener_.Url("script.js") + "\"></script>"
      "</head><body onload=\"location='" + listener_.Url("onload") + "'\">"
      "<p>hostile text</p>"
      "<img src=\"" + listener_.Url("image.png") + "\"><img src=\"relative.png\">"
      "<iframe src=\"file://" + outside.string() + "\"></iframe>"
      "<iframe src=\"" + listener_.Url("frame") + "\"></iframe>"
      "<form id=\"f\" action=\"" + listener_.Url("form") + "\"><input name=\"q\"></form>"
      "<script>document.getElementById('f').submit();</script>"
      "</body></html>";
  const fs::path pagePath = WritePage("1", page);
  EXPECT_TRUE(host_.scriptsOff());
  Show(pagePath, L"Hostile page");
  EXPECT_EQ(host_.view()->GetCurrentTitle(), L"Hostile page");
  // Zero connections means no refresh, base, stylesheet, script, onload, image, frame or form
  // reached the listener.
  EXPECT_EQ(listener_.connections(), 0);
  EXPECT_TRUE(opened_.empty());
  EXPECT_FALSE(fs::exists(marker));
  // Still the page itself, not where it tried to go.
  EXPECT_EQ(host_.view()->GetCurrentURL().utf8_string().rfind("file://", 0), 0u)
      << host_.view()->GetCurrentURL();
  SaveScreenshot(*frame_, ScreenshotPath("preview-hostile.png"));
}

TEST_F(PreviewHostTest, ClickedLinkGoesToTheOpenerAndFormsNeverSubmit) {
  // This fixed, full-size style stretches the element over the whole view, so the click at (200,
  // 200) lands on it.
  const std::string cover = "style=\"position:fixed;left:0;top:0;width:100%;height:100%;"
                            "display:block;margin:0;border:0\"";
  Show(WritePage("link", "<html><head><title>Link</title></head><body><a " + cover +
                             " href=\"" + listener_.Url("clicked") + "\">link</a></body></html>"),
       L"Link");
  ClickAt(*host_.view(), wxPoint(200, 200));
  ASSERT_TRUE(PumpUntil([this] { return !opened_.empty(); }, 5s));
  // Exactly one URL reaches the opener: the link's href, unchanged.
  EXPECT_EQ(opened_, std::vector<std::string>{listener_.Url("clicked")});

  opened_.clear();
  Show(WritePage("form", "<html><head><title>Form</title></head><body><form action=\"" +
                             listener_.Url("form") + "\"><input type=\"submit\" " + cover +
                             " value=\"Send\"></form></body></html>"),
       L"Form");
  ClickAt(*host_.view(), wxPoint(200, 200));
  PumpFor(1500ms);
  // After 1.5 s the submit has opened nothing, reached no listener and left the form page shown.
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(listener_.connections(), 0);
  EXPECT_EQ(host_.view()->GetCurrentTitle(), L"Form");
}

TEST_F(PreviewHostTest, MissingPageLeavesTheShownOne) {
  Show(WritePage("kept", "<html><head><title>Kept</title></head><body>x</body></html>"), L"Kept");
  // A path with no file behind it. The view must keep the page it already shows.
  host_.Navigate(scratch_.path() / "missing.html");
  PumpFor(500ms);
  EXPECT_EQ(host_.view()->GetCurrentTitle(), L"Kept");
}

TEST(PreviewHostCreate, TooSmallOrParentlessAreaMakesNoView) {
  HtmlPreviewHost host{[](const std::string&) {}};
  // A null parent fails with its own message. A 3-pixel-wide area under a real frame fails as too
  // small, and neither call leaves a window.
  EXPECT_FALSE(host.Create(nullptr, wxRect(0, 0, 100, 100), 1151));
  EXPECT_EQ(host.lastError(), L"No parent window.");
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, L"small");
  EXPECT_FALSE(host.Create(frame, wxRect(0, 0, 3, 100), 1151));
  EXPECT_EQ(host.lastError(), L"Preview area is too small.");
  EXPECT_FALSE(host.HasWindow());
  frame->Destroy();
}

// The engine's module is opened at the first Create: its host makes the view. A module that
// is missing or is no library makes no view and names the file and the cause.
TEST(PreviewHostCreate, TheEnginesModuleMakesTheViewOrSaysWhyNot) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, L"module");
  const wxRect area(0, 0, 200, 150);
  const auto host = MakeModulePreviewHost(TAMBLET_PREVIEW_MODULE, {});
  EXPECT_FALSE(host->HasWindow());
  ASSERT_TRUE(host->Create(frame, area, 1151)) << host->lastError();
  EXPECT_NE(dynamic_cast<wxWebView*>(host->window()), nullptr);

  const testsupport::ScratchFolder scratch;
  // A file with the module's name but text inside, so the loader finds it and cannot load it.
  const fs::path notALibrary = scratch.path() / "tamblet_preview.so";
  std::ofstream(notALibrary) << "not a library\n";
  const struct {
    fs::path module;
    std::wstring cause;
  } failures[] = {
      {scratch.path() / "missing" / "tamblet_preview.so", L"No such file or directory"},
      {notALibrary, L"file too short"},
  };
  // In each case Create fails and no window is kept. lastError then holds the module's full path
  // after the fixed prefix, and also the cause the loader gave.
  for (const auto& failure : failures) {
    const auto broken = MakeModulePreviewHost(failure.module, {});
    EXPECT_FALSE(broken->Create(frame, area, 1152));
    EXPECT_FALSE(broken->HasWindow());
    EXPECT_EQ(broken->window(), nullptr);
    const std::wstring& error = broken->lastError();
    EXPECT_NE(error.find(L"The web view module " + failure.module.wstring()), std::wstring::npos)
        << error;
    EXPECT_NE(error.find(failure.cause), std::wstring::npos) << error;
  }
  frame->Destroy();
}

}  // namespace
