// What the preview lets a page do: the policy in front of every page, which navigations are
// allowed, which links leave for the system's opener, and the file URL of a page.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "shell/window/preview_page_guard.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Leading whitespace and a doctype in any case stay in front of the meta tag, and the rest of the
// page follows unchanged. With no doctype, as in the refresh, script and empty cases, the tag
// opens the output.
TEST(PreviewPageGuard, PolicyStandsBeforeEveryElementOfThePage) {
  struct Case {
    const char* page;
    const char* before;  // what stays in front of the policy
  };
  const Case cases[] = {
      {"<html><head><meta http-equiv=\"refresh\" content=\"0;url=http://x/\"></head></html>", ""},
      {"<!DOCTYPE html><html><base href=\"http://x/\"></html>", "<!DOCTYPE html>"},
      {"  \r\n<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><p>x", "  \r\n<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"},
      {"<script>alert(1)</script>", ""},
      {"", ""},
  };
  // The tag the guard is expected to insert, built from the same policy constant.
  const std::string meta = std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
                           kPreviewContentPolicy + "\">";
  for (const Case& c : cases) {
    const std::string guarded = GuardPreviewPage(c.page);
    EXPECT_EQ(guarded, std::string(c.before) + meta + std::string(c.page).substr(std::strlen(c.before)))
        << c.page;
  }
}

TEST(PreviewPageGuard, PolicyRefusesScriptsFormsFramesBaseAndRemoteLoads) {
  const std::string policy = kPreviewContentPolicy;
  // Each directive must appear word for word, and img-src allows only data: and cid: sources.
  for (const char* directive :
       {"default-src 'none'", "script-src 'none'", "form-action 'none'", "base-uri 'none'",
        "frame-src 'none'", "object-src 'none'", "connect-src 'none'", "img-src data: cid:"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  // No source list may name http or file: anywhere, and eval is never allowed.
  EXPECT_EQ(policy.find("http"), std::string::npos);
  EXPECT_EQ(policy.find("file:"), std::string::npos);
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
}

// The arguments are the target URL, the page the view expects, and whether a user's click caused
// the navigation.
TEST(PreviewPageGuard, NavigationDecisions) {
  constexpr char kPage[] = "file:///tmp/run/pst_preview/3/preview.html";
  struct Case {
    const char* url;
    const char* expected;
    bool userClick;
    PreviewNavigation decision;
  };
  // Only the expected page and about:blank load in the view. Away from the page, only a click on
  // http, https in any case, or mailto goes to the opener. The same moves without a click are
  // refused, as are other schemes, look-alikes such as httpx or a bare http, and file pages, even
  // one beside the preview.
  const Case cases[] = {
      {kPage, kPage, false, PreviewNavigation::kAllow},
      {"about:blank", "about:blank", false, PreviewNavigation::kAllow},
      {kPage, "", false, PreviewNavigation::kRefuse},  // a reload of the page itself
      {"http://example.com/", kPage, false, PreviewNavigation::kRefuse},  // meta refresh
      {"http://example.com/", kPage, true, PreviewNavigation::kOpenOutside},
      {"HTTPS://example.com/a", kPage, true, PreviewNavigation::kOpenOutside},
      {"mailto:someone@example.com", kPage, true, PreviewNavigation::kOpenOutside},
      {"file:///etc/passwd", kPage, true, PreviewNavigation::kRefuse},
      {"file:///tmp/run/pst_preview/3/other.html", kPage, true, PreviewNavigation::kRefuse},
      {"javascript:alert(1)", kPage, true, PreviewNavigation::kRefuse},
      {"data:text/html,<b>x</b>", kPage, true, PreviewNavigation::kRefuse},
      {"ftp://example.com/", kPage, true, PreviewNavigation::kRefuse},
      {"httpx://example.com/", kPage, true, PreviewNavigation::kRefuse},
      {"http", kPage, true, PreviewNavigation::kRefuse},
      {"", "", true, PreviewNavigation::kRefuse},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecidePreviewNavigation(c.url, c.expected, c.userClick), c.decision)
        << c.url << " click=" << c.userClick;
  }
}

TEST(PreviewPageGuard, FileUrlOfExistingPathsOnly) {
  testsupport::ScratchFolder scratch;
  // Space, percent, hash, question mark and the two UTF-8 bytes of é in the name are each
  // percent-encoded, while the scratch folder's own path is expected as is.
  const fs::path page = scratch.path() / "a b%#?\xC3\xA9.html";
  std::ofstream(page) << "x";
  const std::optional<std::string> url = PathToFileUrl(page);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(*url, "file://" + scratch.path().string() + "/a%20b%25%23%3F%C3%A9.html");
  // A missing file or an empty path gives no URL, while an existing folder gives one.
  EXPECT_FALSE(PathToFileUrl(scratch.path() / "missing.html").has_value());
  EXPECT_FALSE(PathToFileUrl({}).has_value());
  EXPECT_TRUE(PathToFileUrl(scratch.path()).has_value());
}

}  // namespace
