// Unix-domain stream sockets for the path pipe: listen, connect, the peer's user, and whole
// sends and bounded receives (at once or time-limited) that retry after EINTR.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace localsocket {

// A listening socket at path; a socket file left there by an earlier run is replaced. An
// invalid descriptor when the path is too long for a socket address or the bind fails.
platform::UniqueFd Listen(const std::filesystem::path& path);
// A connected socket, or an invalid descriptor.
platform::UniqueFd Connect(const std::filesystem::path& path);
// The user of the process at the other end; nothing when it cannot be read.
std::optional<uid_t> PeerUid(int socket);
// True when every byte was sent.
bool SendAll(int socket, std::string_view bytes);

enum class ReceiveEnd { kClosed, kTooLong, kTimedOut, kWoken, kFailed };

struct Received {
  ReceiveEnd end = ReceiveEnd::kFailed;
  std::string bytes;
};

enum class ReadProgress { kMore, kClosed, kTooLong, kFailed };

// Appends what the socket holds now to bytes without waiting for more: kMore when the peer
// may still send, kClosed once it has closed its end, kTooLong when more than maxBytes came
// (bytes is then cleared), kFailed on an error.
ReadProgress ReadAvailable(int socket, std::size_t maxBytes, std::string& bytes);

// Reads until the peer closes its end. Stops early when more than maxBytes arrive, when the
// time-out passes, or when wakeFd (if not -1) becomes readable.
Received ReceiveUntilClosed(int socket, std::size_t maxBytes, std::chrono::milliseconds timeout,
                            int wakeFd);

}  // namespace localsocket
