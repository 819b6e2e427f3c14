// The single-instance lock: flock on a file in the private runtime folder, held for the life
// of the process by the first copy that takes it.
#pragma once

#include <filesystem>

#include "platform/unique_fd.h"

class InstanceLock {
 public:
  enum class State {
    kFirst,        // this process holds the lock
    kSecond,       // another process holds it
    kUnavailable,  // the lock file cannot be opened; the start runs as the first copy
  };

  // Takes the lock at lockFile, or at "<runtime folder>/instance.lock" when it is empty.
  explicit InstanceLock(const std::filesystem::path& lockFile = {});

  State state() const { return state_; }

 private:
  platform::UniqueFd file_;
  State state_ = State::kUnavailable;
};
