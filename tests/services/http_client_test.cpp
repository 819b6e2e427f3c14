/*
 * Runs PerformHttpRequest against a loopback test server built from a list of answers. It checks
 * three ways a request can end without success: a server that stays silent, a cancel flag that is
 * already set, and a status other than 200.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/http_client.h"
#include "tests/support/loopback_http_server.h"

namespace platform {
namespace {

TEST(PerformHttpRequest, ServerThatNeverAnswersEndsAtTheTimeout) {
  testsupport::LoopbackHttpServer server({{200, "", true}});
  HttpRequest request;
  request.url = server.Url();
  request.totalTimeout = std::chrono::milliseconds(500);
  // Timed from here so that a hang well past the 500 ms total timeout shows up as a failure
  // instead of a stuck run.
  const auto start = std::chrono::steady_clock::now();
  const HttpResponse response = PerformHttpRequest(request);
  EXPECT_FALSE(response.ok());
  EXPECT_TRUE(response.error.starts_with("Network error (")) << response.error;
  // Well under a minute even on a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(PerformHttpRequest, CancelEndsTheTransfer) {
  testsupport::LoopbackHttpServer server({{200, "", true}});
  // The flag is set before the call starts, so the transfer is expected to stop without a
  // successful result.
  std::atomic<bool> cancel{true};
  HttpRequest request;
  request.url = server.Url();
  request.cancel = &cancel;
  EXPECT_FALSE(PerformHttpRequest(request).ok());
}

TEST(PerformHttpRequest, ErrorPagesAndRedirectsFailByDefault) {
  // The two calls are expected to get the two listed answers in turn, so the first call must
  // report the 301 as an error instead of following it.
  testsupport::LoopbackHttpServer server({{301, "moved"}, {200, "1.4"}});
  HttpRequest request;
  request.url = server.Url();
  EXPECT_EQ(PerformHttpRequest(request).error, "HTTP 301");
  const HttpResponse ok = PerformHttpRequest(request);
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.body, "1.4");
}

}  // namespace
}  // namespace platform
