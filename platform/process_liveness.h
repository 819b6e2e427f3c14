// Whether a process still runs, for the work files and folders named by their owner's
// process id that killed runs leave behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace platform {

// True while a process of that id exists (another user's included) and has not ended: a
// zombie, ended but not yet reaped by its parent, no longer runs.
bool ProcessRuns(pid_t pid);

// Removes each folder directly in root whose owner (ownerOf of its name; 0 for a name that
// is no work folder) is neither this process nor running; files, links and other names
// stay. Returns how many were removed.
std::size_t RemoveFoldersOfEndedProcesses(const std::filesystem::path& root, pid_t (*ownerOf)(std::string_view name));

}  // namespace platform
