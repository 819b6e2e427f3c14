// The second start's end of the path pipe: hands the quoted path of its command text to the
// running copy, one message on one connection, with the waits and retries of a start that
// races the first copy's window.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

struct PathPipeClientTiming {
  std::chrono::milliseconds firstWait{500};
  std::chrono::milliseconds retryWait{500};
  int tries = 50;
};

enum class PathHandOver {
  kNothingToSend,  // the command text does not begin with a double quote, or the path is too long
  kSent,
  kNoServer,       // no connection after every try
  kSendFailed,
};

// Sends QuotedCommandPath(commandText) to the server at socketPath ("<runtime folder>/mypipe"
// when empty). Only a server of the same user is written to.
PathHandOver HandPathToRunningCopy(std::wstring_view commandText,
                                   const std::filesystem::path& socketPath = {},
                                   const PathPipeClientTiming& timing = {});

// The diagnostic log's words for a hand-over: whether it carried a path, and what came of it.
const char* HandOverLogText(PathHandOver result);
