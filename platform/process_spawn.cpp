#include "platform/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace platform {
namespace {

class SpawnFileActions {
 public:
  SpawnFileActions() {
    error_ = posix_spawn_file_actions_init(&actions_);
    initialized_ = error_ == 0;
  }
  ~SpawnFileActions() {
    if (initialized_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  // Records the first failure; later calls do nothing after one.
  void OpenNull(int target, int flags) {
    if (error_ == 0) error_ = posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", flags, 0);
  }
  void Duplicate(int source, int target) {
    if (error_ == 0) error_ = posix_spawn_file_actions_adddup2(&actions_, source, target);
  }
  void ChangeFolder(const char* folder) {
    if (error_ == 0) error_ = posix_spawn_file_actions_addchdir_np(&actions_, folder);
  }
  int Error() const { return error_; }
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool initialized_ = false;
  int error_ = 0;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    error_ = posix_spawnattr_init(&attributes_);
    initialized_ = error_ == 0;
    if (!initialized_) return;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // Own process group (the child leads it), no blocked signals, every handler back to default.
    error_ = posix_spawnattr_setflags(&attributes_,
                                      POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error_ == 0) error_ = posix_spawnattr_setpgroup(&attributes_, 0);
    if (error_ == 0) error_ = posix_spawnattr_setsigmask(&attributes_, &none);
    if (error_ == 0) error_ = posix_spawnattr_setsigdefault(&attributes_, &all);
  }
  ~SpawnAttributes() {
    if (initialized_) posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  int Error() const { return error_; }
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool initialized_ = false;
  int error_ = 0;
};

bool HasName(const char* entry, const std::string& name) {
  return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

// The caller's environment with the extra variables set on top, as NAME=value texts.
std::vector<std::string> ChildEnvironment(const ProcessRequest& request) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const auto& [name, value] : request.extraEnvironment) replaced = replaced || HasName(*entry, name);
    if (!replaced) entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : request.extraEnvironment) entries.push_back(name + "=" + value);
  return entries;
}

// A null-terminated array of pointers into texts, as exec wants it.
std::vector<char*> PointerArray(const char* first, std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 2);
  if (first != nullptr) pointers.push_back(const_cast<char*>(first));
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int SpawnChild(const ProcessRequest& request, int outputFd, int errorFd, pid_t& pid) {
  SpawnFileActions actions;
  actions.OpenNull(STDIN_FILENO, O_RDONLY);
  if (outputFd >= 0) {
    actions.Duplicate(outputFd, STDOUT_FILENO);
  } else {
    actions.OpenNull(STDOUT_FILENO, O_WRONLY);
  }
  if (request.mergeErrorIntoOutput) {
    actions.Duplicate(STDOUT_FILENO, STDERR_FILENO);
  } else if (errorFd >= 0) {
    actions.Duplicate(errorFd, STDERR_FILENO);
  } else {
    actions.OpenNull(STDERR_FILENO, O_WRONLY);
  }
  if (!request.workingFolder.empty()) actions.ChangeFolder(request.workingFolder.c_str());
  if (actions.Error() != 0) return actions.Error();

  SpawnAttributes attributes;
  if (attributes.Error() != 0) return attributes.Error();

  std::vector<std::string> arguments = request.arguments;
  std::vector<char*> argv = PointerArray(request.program.c_str(), arguments);
  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (!request.extraEnvironment.empty()) {
    environment = ChildEnvironment(request);
    envp = PointerArray(nullptr, environment);
  }
  return posix_spawn(&pid, request.program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                     envp.empty() ? environ : envp.data());
}

}  // namespace platform
