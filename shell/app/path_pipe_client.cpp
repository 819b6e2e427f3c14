/*
 * Turns the second start's command text into a path message and resolves a relative path against
 * this process's folder. It then connects to the running copy's socket after a first wait,
 * retrying, and checks that the server runs as the same effective user. Only then does it send the
 * message and close its writing side. HandOverLogText maps each outcome to the diagnostic log's
 * words.
 */
#include "shell/app/path_pipe_client.h"

#include <sys/socket.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "shell/app/local_socket.h"
#include "shell/app/path_pipe_message.h"
#include "shell/app/runtime_files.h"

PathHandOver HandPathToRunningCopy(std::wstring_view commandText,
                                   const std::filesystem::path& socketPath,
                                   const PathPipeClientTiming& timing) {
  // The running copy has a working folder of its own: a relative path is resolved here.
  std::error_code error;
  // When the folder cannot be read it stays empty, and the path goes as typed.
  const std::filesystem::path callerFolder = std::filesystem::current_path(error);
  const std::optional<std::string> message =
      EncodePathMessage(PathInCallerFolder(QuotedCommandPath(commandText), callerFolder));
  if (!message) return PathHandOver::kNothingToSend;
  const std::filesystem::path target = socketPath.empty() ? RuntimeFile(kPathPipeName) : socketPath;

  std::this_thread::sleep_for(timing.firstWait);
  platform::UniqueFd socket;
  // With the defaults the start waits 500 ms, then makes up to 50 tries 500 ms apart, about 25.5 s
  // in all.
  for (int attempt = 0; attempt < timing.tries && !socket.IsOpen(); ++attempt) {
    if (!target.empty()) socket = localsocket::Connect(target);
    if (!socket.IsOpen()) std::this_thread::sleep_for(timing.retryWait);
  }
  if (!socket.IsOpen()) return PathHandOver::kNoServer;
  const std::optional<uid_t> server = localsocket::PeerUid(socket.Get());
  if (!server || *server != ::geteuid()) return PathHandOver::kSendFailed;
  if (!localsocket::SendAll(socket.Get(), *message)) return PathHandOver::kSendFailed;
  ::shutdown(socket.Get(), SHUT_WR);
  return PathHandOver::kSent;
}

const char* HandOverLogText(PathHandOver result) {
  switch (result) {
    case PathHandOver::kNothingToSend:
      return "path=0";
    case PathHandOver::kSent:
      return "path=1 result=sent";
    case PathHandOver::kNoServer:
      return "path=1 result=no-server";
    case PathHandOver::kSendFailed:
      return "path=1 result=send-failed";
  }
  return "path=?";
}
