// The PST log: one line per mail-engine event, a tag and an optional text. Each line goes to
// the installed LogSink (channel "brantic") and then, behind a local time stamp, to
// "brantic.log". All texts are UTF-8.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/log_sink.h"

// Logs "tag | text"; a null tag is written "?", a null or empty text leaves the tag alone.
void PstLog(const char* tag, const char* text);
void PstLogW(const wchar_t* tag, const wchar_t* text);

// Installs the sink (null removes it). The sink runs under the PST log's mutex and must not
// log into the PST log again.
void SetPstLogCallback(LogSink sink);

// The path of "brantic.log": beside the executable when a probe file can be created there,
// else under the local data folder in "Kestrelvan/Brantic/". Empty when neither is usable;
// a found path is kept for the life of the process.
std::filesystem::path GetPstLogPath();
// GetPstLogPath as a C string, taken once on the first call and valid until the process ends.
const char* GetPstLogPathCString();

// Hands the finished line to the sink, then appends the stamped line to the file.
void AppendPstLogLine(std::string_view line);

// While one lives, the lines the calling thread logs are put into `lines` instead, for work
// done ahead of its turn to log them in their place later with AppendPstLogLine.
class PstLogHold {
 public:
  explicit PstLogHold(std::vector<std::string>& lines);
  ~PstLogHold();
  PstLogHold(const PstLogHold&) = delete;
  PstLogHold& operator=(const PstLogHold&) = delete;

 private:
  std::vector<std::string>* previous_;
};

// CR and LF become blanks; trailing backslashes and blanks are removed.
std::string CleanPstLogText(std::string_view text);

// What the PST log takes from its surroundings; tests put their own in place.
struct PstLogEnvironment {
  std::function<std::filesystem::path()> programFolder{};  // an empty result means none
  std::function<std::tm()> localTime{};
};
PstLogEnvironment DefaultPstLogEnvironment();
// Replaces the environment (an empty member keeps its default) and forgets the cached path.
void SetPstLogEnvironment(PstLogEnvironment environment);
