#include "shell/app/path_pipe_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "services/crash_capture.h"
#include "services/diagnostic_log.h"
#include "shell/app/local_socket.h"
#include "shell/app/path_pipe_message.h"
#include "shell/app/runtime_files.h"

namespace {

const char* DropReason(localsocket::ReceiveEnd end) {
  switch (end) {
    case localsocket::ReceiveEnd::kTooLong: return "size";
    case localsocket::ReceiveEnd::kTimedOut: return "timeout";
    default: return "error";
  }
}

}  // namespace

PathPipeServer::PathPipeServer() : PathPipeServer(Options{}) {}

PathPipeServer::PathPipeServer(Options options) : options_(std::move(options)) {
  if (options_.socketPath.empty()) options_.socketPath = RuntimeFile(kPathPipeName);
  if (options_.allowedUid == static_cast<uid_t>(-1)) options_.allowedUid = ::geteuid();
}

PathPipeServer::~PathPipeServer() { Stop(); }

bool PathPipeServer::Start(PathHandler handler) {
  if (IsRunning() || options_.socketPath.empty()) return false;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) return false;
  wakeRead_.Reset(wake[0]);
  wakeWrite_.Reset(wake[1]);
  listener_ = localsocket::Listen(options_.socketPath);
  if (!listener_.IsOpen()) {
    LogEvent("pipe.error", "listen errno=%d", errno);
    return false;
  }
  handler_ = std::move(handler);
  stopping_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void PathPipeServer::Stop() {
  if (!IsRunning()) return;
  stopping_ = true;
  const char wake = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.Get(), &wake, 1);
  thread_.join();
  listener_.Reset();
  ::unlink(options_.socketPath.c_str());
}

void PathPipeServer::Serve() {
  InstallThreadTerminateHandler();
  while (!stopping_) {
    pollfd watched[2] = {{listener_.Get(), POLLIN, 0}, {wakeRead_.Get(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || watched[1].revents != 0) return;
    platform::UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.IsOpen()) ServeClient(client.Get());
  }
}

void PathPipeServer::ServeClient(int client) {
  const std::optional<uid_t> peer = localsocket::PeerUid(client);
  if (!peer || *peer != options_.allowedUid) {
    LogEvent("pipe.refused", "uid=%ld", peer ? static_cast<long>(*peer) : -1L);
    return;
  }
  const localsocket::Received message = localsocket::ReceiveUntilClosed(
      client, kMaxPathMessageBytes, options_.clientTimeout, wakeRead_.Get());
  if (message.end != localsocket::ReceiveEnd::kClosed) {
    if (message.end != localsocket::ReceiveEnd::kWoken) {
      LogEvent("pipe.dropped", "reason=%s", DropReason(message.end));
    }
    return;
  }
  const std::wstring path = DecodePathMessage(message.bytes);
  if (ClassifyReceivedPath(path) != ReceivedPathKind::kIgnored) handler_(path);
}
