// A small HTTP server on 127.0.0.1 for tests: answers each request with the next canned
// response, keeps what it received, or never answers when told so.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct CannedResponse {
  int status = 200;
  std::string body;
  bool silent = false;  // read the request, answer nothing, keep the connection open
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::vector<CannedResponse> responses);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string Url(const std::string& path = "/") const;
  // Every request received so far, headers and body as sent.
  std::vector<std::string> Requests();

 private:
  void Serve();
  std::string ReadRequest(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::deque<CannedResponse> responses_;
  std::vector<std::string> requests_;
  std::vector<int> held_;
  std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on.
int ClosedLoopbackPort();

}  // namespace testsupport
