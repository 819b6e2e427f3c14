/*
 * Writes PST log lines to an optional sink and to a log file whose folder is chosen once and then
 * cached. All shared state sits in one never-destroyed PstLogState guarded by its mutex: the sink,
 * the cached path and the environment that supplies the program folder and the clock. PstLog and
 * PstLogW make tag and text valid UTF-8, join them and pass the line to AppendPstLogLine. That
 * function either stores the line for a live PstLogHold on the calling thread, or sends it to the
 * sink and the file under the mutex.
 */
#include "mail/log/pst_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/never_destroyed.h"
#include "platform/text.h"
#include "platform/unique_fd.h"
#include "platform/user_folders.h"
#include "services/raw_syscalls.h"

namespace fs = std::filesystem;

namespace {

constexpr char kChannel[] = "brantic";
constexpr char kLogFileName[] = "brantic.log";
constexpr char kProbeFileName[] = ".brantic_log_probe";

struct PstLogState {
  std::mutex mutex;
  LogSink sink = nullptr;
  fs::path cachedPath;
  // Replaced only through SetPstLogEnvironment, and always under the mutex.
  PstLogEnvironment environment = DefaultPstLogEnvironment();
};

// Where the calling thread's lines go while a PstLogHold lives.
thread_local std::vector<std::string>* heldLines = nullptr;

// Used by threads until the process ends, so never destroyed.
PstLogState& State() {
  static platform::NeverDestroyed<PstLogState> state;
  return *state;
}

std::tm CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct, so threads logging at once do not share a static
  // result.
  localtime_r(&now, &local);
  return local;
}

// Whether a file can be created in the folder; the probe is removed at once.
bool CanCreateFileIn(const fs::path& folder) {
  const fs::path probe = folder / kProbeFileName;
  // O_NOFOLLOW stops the probe from opening through a symbolic link left under its name. The probe
  // is unlinked before its descriptor is closed.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::unlink(probe.c_str());
  ::close(fd);
  return true;
}

// The local data folder's "Kestrelvan/Brantic", created when missing; empty when unusable.
fs::path FallbackFolder() {
  const fs::path localData = platform::LocalDataFolder();
  if (localData.empty()) return {};
  const fs::path folder = localData / "Kestrelvan" / "Brantic";
  std::error_code error;
  fs::create_directories(folder, error);
  // The is_directory check catches a path that already exists as something other than a folder.
  if (error || !fs::is_directory(folder, error)) return {};
  return folder;
}

fs::path FindLogPath(PstLogState& state) {
  if (!state.cachedPath.empty()) return state.cachedPath;
  const fs::path programFolder = state.environment.programFolder();
  const fs::path folder =
      (!programFolder.empty() && CanCreateFileIn(programFolder)) ? programFolder : FallbackFolder();
  // When neither folder can be used, cachedPath stays empty, so every later call probes again.
  if (!folder.empty()) state.cachedPath = folder / kLogFileName;
  return state.cachedPath;
}

std::string TimeStamp(const std::tm& time) {
  char stamp[96];
  // tm_year counts from 1900 and tm_mon from 0. Fields are written without leading zeros and
  // followed by two blanks that set the stamp apart from the line.
  std::snprintf(stamp, sizeof stamp, "%04d-%d-%d %d:%d:%d  ", time.tm_year + 1900, time.tm_mon + 1,
                time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  return stamp;
}

// Appends the bytes with one O_APPEND write where the system allows it.
void AppendToFile(const fs::path& path, std::string_view bytes) {
  // The file is opened and closed for every line, so a log removed between lines is created again
  // on the next one.
  const platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file.IsOpen()) services::raw::WriteAll(file.Get(), bytes.data(), bytes.size());
}

// Invalid UTF-8 sequences become U+FFFD, so the sink and the file get valid text.
std::string ValidUtf8(std::string_view text) {
  // The text is decoded to UTF-16 and encoded back; the round trip is where invalid bytes get
  // replaced.
  return platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
}

void LogTagAndText(std::string line, std::string_view text) {
  if (!text.empty()) {
    line += " | ";
    // Only the text is cleaned; the tag goes into the line as it is.
    line += CleanPstLogText(text);
  }
  AppendPstLogLine(line);
}

}  // namespace

PstLogEnvironment DefaultPstLogEnvironment() {
  return {.programFolder = platform::ExecutableFolder, .localTime = CurrentLocalTime};
}

void SetPstLogEnvironment(PstLogEnvironment environment) {
  PstLogState& state = State();
  // A caller may set one member only; the other gets its default instead of staying an empty
  // std::function, which throws when called.
  PstLogEnvironment defaults = DefaultPstLogEnvironment();
  if (!environment.programFolder) environment.programFolder = std::move(defaults.programFolder);
  if (!environment.localTime) environment.localTime = std::move(defaults.localTime);
  std::lock_guard lock(state.mutex);
  state.environment = std::move(environment);
  // The next line or path query searches for the folder again using the new environment.
  state.cachedPath.clear();
}

void PstLog(const char* tag, const char* text) {
  LogTagAndText(ValidUtf8(tag != nullptr ? tag : "?"),
                text != nullptr ? ValidUtf8(text) : std::string());
}

void PstLogW(const wchar_t* tag, const wchar_t* text) {
  LogTagAndText(platform::WideToUtf8(tag != nullptr ? tag : L"?"),
                text != nullptr ? platform::WideToUtf8(text) : std::string());
}

void SetPstLogCallback(LogSink sink) {
  PstLogState& state = State();
  std::lock_guard lock(state.mutex);
  state.sink = sink;
}

fs::path GetPstLogPath() {
  PstLogState& state = State();
  std::lock_guard lock(state.mutex);
  return FindLogPath(state);
}

const char* GetPstLogPathCString() {
  // Computed on the first call only; a later SetPstLogEnvironment changes GetPstLogPath but not
  // this string.
  static platform::NeverDestroyed<std::string> path(GetPstLogPath().string());
  return path->c_str();
}

// Holds nest: each saves the thread's current target and points it at its own vector, and the
// destructor restores the saved one. Holds must therefore end in the reverse order of their
// creation.
PstLogHold::PstLogHold(std::vector<std::string>& lines) : previous_(heldLines) { heldLines = &lines; }

PstLogHold::~PstLogHold() { heldLines = previous_; }

void AppendPstLogLine(std::string_view line) {
  // Held lines skip the mutex, the sink and the file. They carry no stamp, so the stamp is taken
  // when they are appended later.
  if (heldLines != nullptr) {
    heldLines->emplace_back(line);
    return;
  }
  PstLogState& state = State();
  std::lock_guard lock(state.mutex);
  const std::string text(line);
  // The sink gets the line before the file does, and gets it even when no log path can be found.
  if (state.sink != nullptr) state.sink(kChannel, text.c_str());
  const fs::path path = FindLogPath(state);
  if (path.empty()) return;
  AppendToFile(path, TimeStamp(state.environment.localTime()) + text + '\n');
}

std::string CleanPstLogText(std::string_view text) {
  std::string cleaned(text);
  for (char& c : cleaned) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!cleaned.empty() && (cleaned.back() == '\\' || cleaned.back() == ' ')) cleaned.pop_back();
  return cleaned;
}
