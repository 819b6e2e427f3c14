/*
 * Wraps Unix-domain stream sockets for the path pipe. FillAddress and NewSocket build the address
 * and descriptor that Listen and Connect share, and PeerUid reads the other end's user from the
 * kernel's credentials. SendAll and ReadAvailable loop over send and non-blocking recv, restarting
 * after EINTR. ReceiveUntilClosed polls between ReadAvailable calls until the peer closes, the
 * bound or the deadline is passed, or the wake descriptor fires.
 */
#include "shell/app/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace localsocket {
namespace {

using Clock = std::chrono::steady_clock;

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The path and its terminating zero must both fit in sun_path, so an empty path, or one of
  // sizeof(sun_path) bytes or more, is refused.
  if (text.empty() || text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

platform::UniqueFd NewSocket() {
  // SOCK_CLOEXEC keeps the descriptor from passing to programs this process starts.
  return platform::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

// Removes a socket that an earlier run left at path. A socket that still has a listener
// stays, so that the bind fails instead of taking the pipe from a running server.
void RemoveStaleSocket(const std::filesystem::path& path) {
  struct stat status {};
  // lstat does not follow a symbolic link, so only a socket file at the path itself can be
  // removed.
  if (::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return;
  // ECONNREFUSED means the file is there but nothing listens on it; any other failure leaves the
  // file in place.
  if (!Connect(path).IsOpen() && errno == ECONNREFUSED) ::unlink(path.c_str());
}

}  // namespace

platform::UniqueFd Listen(const std::filesystem::path& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return {};
  platform::UniqueFd socket = NewSocket();
  if (!socket.IsOpen()) return {};
  RemoveStaleSocket(path);
  if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(socket.Get(), SOMAXCONN) != 0) {
    return {};
  }
  return socket;
}

platform::UniqueFd Connect(const std::filesystem::path& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return {};
  platform::UniqueFd socket = NewSocket();
  if (!socket.IsOpen()) return {};
  int result;
  do {
    result = ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? std::move(socket) : platform::UniqueFd();
}

std::optional<uid_t> PeerUid(int socket) {
  ucred credentials {};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof(credentials)) {
    return std::nullopt;
  }
  return credentials.uid;
}

bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a peer that has gone into a failed send (EPIPE) rather than a SIGPIPE to
    // the process.
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // A send of zero bytes also counts as failure, so the loop cannot spin without progress.
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

ReadProgress ReadAvailable(int socket, std::size_t maxBytes, std::string& bytes) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::recv(socket, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ReadProgress::kMore : ReadProgress::kFailed;
    if (count == 0) return ReadProgress::kClosed;
    // The bound is checked before appending. With maxBytes 65536, 63000 bytes held and 4096
    // received, the total of 67096 exceeds it and everything is thrown away.
    if (bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
      bytes.clear();
      return ReadProgress::kTooLong;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

Received ReceiveUntilClosed(int socket, std::size_t maxBytes, std::chrono::milliseconds timeout,
                            int wakeFd) {
  Received received;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // The deadline is fixed once, and each round waits only for what remains, truncated to whole
    // milliseconds. Less than one millisecond left therefore counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      received.end = ReceiveEnd::kTimedOut;
      return received;
    }
    pollfd watched[2] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(watched, wakeFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll error leaves end at its default, kFailed.
    if (ready < 0) return received;
    if (wakeFd >= 0 && watched[1].revents != 0) {
      received.end = ReceiveEnd::kWoken;
      return received;
    }
    if (watched[0].revents == 0) continue;
    switch (ReadAvailable(socket, maxBytes, received.bytes)) {
      case ReadProgress::kMore: continue;
      case ReadProgress::kClosed: received.end = ReceiveEnd::kClosed; return received;
      case ReadProgress::kTooLong: received.end = ReceiveEnd::kTooLong; return received;
      case ReadProgress::kFailed: return received;
    }
  }
}

}  // namespace localsocket
