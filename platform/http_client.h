// HTTP(S) requests over libcurl: certificates checked, connect and total time-outs always
// set, no "Expect:" pause, redirects not followed; success is a final 2xx status.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace platform {

struct HttpRequest {
  std::string url;
  std::string userAgent;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent as a POST when postBody is set
  bool postBody = false;
  std::chrono::milliseconds connectTimeout{15000};
  std::chrono::milliseconds totalTimeout{60000};
  std::size_t maxResponseBytes = 1 << 20;
  // Final statuses from 200 up to (not including) this one count as success.
  long firstFailingStatus = 300;
  // Set from another thread to abandon the request.
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
  long status = 0;       // the final status; 0 without an answer
  std::string body;      // up to maxResponseBytes
  std::string error;     // empty on success
  bool ok() const { return error.empty(); }
};

// Performs the request. Errors: "Bad URL" (not an http or https address, or one curl cannot
// parse), "Network error (<curl's code>: <its text>)", "HTTP <status>" for a final status
// below 200 or from firstFailingStatus up.
HttpResponse PerformHttpRequest(const HttpRequest& request);

}  // namespace platform
