/*
 * Answers HTTP requests on a loopback port the kernel picks, from one background thread. The
 * constructor binds and listens before starting Serve, which polls the listener, takes one
 * connection at a time, reads its whole request through ReadRequest, records it under mutex_ and
 * pops the next canned response. The destructor sets stop_, joins the thread, then closes the held
 * connections and the listener; the poll timeouts let both loops see stop_.
 */
#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {
namespace {

// Port 0 has the kernel choose a free port, and getsockname reads the chosen one back into port.
int BoundLoopbackSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Searches a lowercased copy but parses the original at the same offset, 15 being the length of
// "content-length:"; strtoul skips the blank, so "Content-Length: 12" gives 12, and no header
// gives 0.
std::size_t ContentLength(const std::string& headers) {
  std::string lower = headers;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = lower.find("content-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(headers.c_str() + at + 15, nullptr, 10);
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::vector<CannedResponse> responses)
    : responses_(responses.begin(), responses.end()) {
  listener_ = BoundLoopbackSocket(port_);
  ::listen(listener_, 16);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The loops check stop_ only between polls, so join waits up to about 100 ms.
  stop_ = true;
  thread_.join();
  for (const int fd : held_) ::close(fd);
  ::close(listener_);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Ends once the headers and Content-Length bytes have arrived: headers ending at offset 40 with
// length 10 end the read at 54 bytes; end of stream, a read error or stop_ also end it.
std::string LoopbackHttpServer::ReadRequest(int connection) {
  std::string request;
  char buffer[65536];
  std::size_t headerEnd = std::string::npos;
  while (!stop_) {
    pollfd ready{connection, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
    if (headerEnd == std::string::npos) headerEnd = request.find("\r\n\r\n");
    if (headerEnd != std::string::npos &&
        request.size() >= headerEnd + 4 + ContentLength(request.substr(0, headerEnd))) {
      break;
    }
  }
  return request;
}

void LoopbackHttpServer::Serve() {
  while (!stop_) {
    pollfd ready{listener_, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    const std::string request = ReadRequest(connection);
    // With the queue used up, this default answers: status 200, empty body.
    CannedResponse response;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (!responses_.empty()) {
        response = responses_.front();
        responses_.pop_front();
      }
    }
    // Left open so the client waits for an answer; the destructor closes it.
    if (response.silent) {
      held_.push_back(connection);
      continue;
    }
    const std::string answer = "HTTP/1.1 " + std::to_string(response.status) +
                               " Status\r\nContent-Length: " + std::to_string(response.body.size()) +
                               "\r\nConnection: close\r\n\r\n" + response.body;
    ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(connection);
  }
}

// Binds only to learn a free port, then closes it, so nothing listens there.
int ClosedLoopbackPort() {
  int port = 0;
  const int fd = BoundLoopbackSocket(port);
  ::close(fd);
  return port;
}

}  // namespace testsupport
