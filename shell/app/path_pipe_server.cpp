/*
 * Runs the path pipe's listener on a thread of its own. Start makes a wake pipe and a non-blocking
 * listening socket, and Serve polls the wake pipe, the listener and every open client in one loop.
 * AcceptWaiting takes new clients, refuses other users and tries a first read at once. ReadFrom
 * appends what arrived and, once a client closes its end, passes a folder or mailbox path to the
 * handler. DropExpired ends clients past their deadline, and Stop writes to the wake pipe so the
 * thread leaves its poll before the join.
 */
#include "shell/app/path_pipe_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "services/crash_capture.h"
#include "services/diagnostic_log.h"
#include "shell/app/local_socket.h"
#include "shell/app/path_pipe_message.h"
#include "shell/app/runtime_files.h"

namespace {

using namespace std::chrono_literals;

// How long the listener rests when the process has no descriptor left for a client.
constexpr std::chrono::milliseconds kAcceptPause = 100ms;

const char* DropReason(localsocket::ReadProgress progress) {
  return progress == localsocket::ReadProgress::kTooLong ? "size" : "error";
}

int PollWait(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point until) {
  // The wait is rounded up so poll never wakes just short of the deadline and spins: 1.2 ms left
  // becomes 2, and a passed deadline becomes 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

PathPipeServer::PathPipeServer() : PathPipeServer(Options{}) {}

PathPipeServer::PathPipeServer(Options options) : options_(std::move(options)) {
  if (options_.socketPath.empty()) options_.socketPath = RuntimeFile(kPathPipeName);
  // The -1 default is resolved once here to the effective user, the one AcceptWaiting compares
  // each peer against.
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
  // The listener is made non-blocking so the accept loop in AcceptWaiting ends on EAGAIN instead
  // of stalling the thread.
  if (listener_.IsOpen() && ::fcntl(listener_.Get(), F_SETFL, O_NONBLOCK) != 0) listener_.Reset();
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
  // A readable wake pipe makes Serve break out of its loop even while poll waits with no time
  // limit.
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.Get(), &wake, 1);
  thread_.join();
  listener_.Reset();
  ::unlink(options_.socketPath.c_str());
}

void PathPipeServer::Serve() {
  InstallThreadTerminateHandler();
  Clock::time_point acceptResumes = Clock::now();
  std::vector<pollfd> watched;
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    DropExpired(now);
    const bool listening = now >= acceptResumes;
    // While accepting rests, the listener's entry is -1, which poll ignores. A listener that keeps
    // reporting readiness therefore cannot spin the loop.
    watched.assign({{wakeRead_.Get(), POLLIN, 0}, {listening ? listener_.Get() : -1, POLLIN, 0}});
    for (const Connection& client : clients_) watched.push_back({client.socket.Get(), POLLIN, 0});
    Clock::time_point wakeAt = listening ? Clock::time_point::max() : acceptResumes;
    // Every client gets the same time-out when it is accepted, in accept order, so the front one
    // always has the earliest deadline.
    if (!clients_.empty()) wakeAt = std::min(wakeAt, clients_.front().deadline);
    const int ready = ::poll(watched.data(), watched.size(),
                             wakeAt == Clock::time_point::max() ? -1 : PollWait(now, wakeAt));
    if (ready < 0 && errno == EINTR) continue;
    // Stop's wake byte, or a poll error, ends the thread.
    if (ready < 0 || watched[0].revents != 0) break;
    std::size_t index = 2;  // the clients' entries follow the wake pipe's and the listener's
    // Clients are read before new ones are accepted, so clients_ still lines up with the poll
    // entries from index 2 on.
    for (auto client = clients_.begin(); client != clients_.end(); ++index) {
      const bool done = watched[index].revents != 0 && ReadFrom(*client);
      client = done ? clients_.erase(client) : std::next(client);
    }
    if (watched[1].revents != 0 && !AcceptWaiting()) acceptResumes = Clock::now() + kAcceptPause;
  }
  clients_.clear();
}

bool PathPipeServer::AcceptWaiting() {
  for (;;) {
    platform::UniqueFd socket(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!socket.IsOpen()) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Any error other than running out of descriptors or memory, EAGAIN among them, means
      // nothing more is waiting.
      if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) return true;
      // With no client left to drop, Serve pauses accepting for kAcceptPause.
      if (clients_.empty()) return false;
      LogEvent("pipe.dropped", "reason=%s", "busy");
      // The oldest unfinished client is dropped to make room, and the accept is tried again.
      clients_.pop_front();
      continue;
    }
    const std::optional<uid_t> peer = localsocket::PeerUid(socket.Get());
    if (!peer || *peer != options_.allowedUid) {
      LogEvent("pipe.refused", "uid=%ld", peer ? static_cast<long>(*peer) : -1L);
      continue;
    }
    Connection client{std::move(socket), Clock::now() + options_.clientTimeout, {}};
    // A second start has usually sent its whole message by now.
    if (ReadFrom(client)) continue;
    // The max with 1 keeps room for one client even when maxClients is 0.
    if (clients_.size() >= std::max<std::size_t>(options_.maxClients, 1)) {
      LogEvent("pipe.dropped", "reason=%s", "busy");
      clients_.pop_front();
    }
    clients_.push_back(std::move(client));
  }
}

bool PathPipeServer::ReadFrom(Connection& client) {
  const localsocket::ReadProgress progress =
      localsocket::ReadAvailable(client.socket.Get(), kMaxPathMessageBytes, client.bytes);
  if (progress == localsocket::ReadProgress::kMore) return false;
  if (progress != localsocket::ReadProgress::kClosed) {
    LogEvent("pipe.dropped", "reason=%s", DropReason(progress));
    return true;
  }
  const std::wstring path = DecodePathMessage(client.bytes);
  if (ClassifyReceivedPath(path) != ReceivedPathKind::kIgnored) handler_(path);
  return true;
}

void PathPipeServer::DropExpired(Clock::time_point now) {
  while (!clients_.empty() && clients_.front().deadline <= now) {
    LogEvent("pipe.dropped", "reason=%s", "timeout");
    clients_.pop_front();
  }
}
