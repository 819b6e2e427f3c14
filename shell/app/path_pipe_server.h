// The running copy's end of the path pipe: a Unix-domain stream socket in the user's private
// runtime folder, on which a second start of the same user hands over one path.
//
// Use from the window: construct one server, call Start(handler) once the window can take
// paths, and Stop() (or destroy the server) before the window goes away. The handler runs on
// the server's thread, once for each accepted path: a folder, or a file whose extension is
// ".pst" or ".ost" in any case. It must not touch the window itself; it hands the path to the
// window's thread (wxTheApp->CallAfter), which takes the same road as a command-line path.
//
// Clients are served side by side in one poll loop, each until its own deadline, and at
// most maxClients connections stay open: a newcomer that has not yet sent its whole message
// pushes the oldest unfinished one out. So no number of slow or idle clients holds up
// another's path for longer than that path's own time-out.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/unique_fd.h"

// The box text when the pipe cannot be made.
inline constexpr wchar_t kPipeCreateFailedText[] = L"Server - can not create a pipe";

class PathPipeServer {
 public:
  using PathHandler = std::function<void(const std::wstring& path)>;

  struct Options {
    // The socket; empty means "<runtime folder>/mypipe".
    std::filesystem::path socketPath;
    // Only a client running as this user is heard; -1 means the program's own user.
    uid_t allowedUid = static_cast<uid_t>(-1);
    // A client that has not finished its message by then is dropped.
    std::chrono::milliseconds clientTimeout{2000};
    // The most connections held open at once.
    std::size_t maxClients = 64;
  };

  PathPipeServer();
  explicit PathPipeServer(Options options);
  ~PathPipeServer();
  PathPipeServer(const PathPipeServer&) = delete;
  PathPipeServer& operator=(const PathPipeServer&) = delete;

  // Makes the socket and starts the server thread. False when the socket cannot be made
  // (the window then shows kPipeCreateFailedText and runs without the pipe) or when the
  // server already runs.
  bool Start(PathHandler handler);
  // Ends the thread, joins it and removes the socket. Safe to call more than once.
  void Stop();

  bool IsRunning() const { return thread_.joinable(); }
  const std::filesystem::path& socketPath() const { return options_.socketPath; }

 private:
  using Clock = std::chrono::steady_clock;
  // An accepted client whose message has not ended yet.
  struct Connection {
    platform::UniqueFd socket;
    Clock::time_point deadline;
    std::string bytes;
  };

  void Serve();
  // Accepts every waiting client; false when no descriptor is left for one.
  bool AcceptWaiting();
  // Reads what the client has sent; true when it is done with (served or dropped).
  bool ReadFrom(Connection& client);
  void DropExpired(Clock::time_point now);

  std::deque<Connection> clients_;  // oldest first; the server thread's own

  Options options_;
  PathHandler handler_;
  platform::UniqueFd listener_;
  platform::UniqueFd wakeRead_;
  platform::UniqueFd wakeWrite_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
