// Whether a process still runs, for the work files and folders named by their owner's
// process id that killed runs leave behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Who made a work folder, as its name records it: the process id and the process's start
// time, 0 in names that record none (made before start times were recorded).
struct ProcessOwner {
  pid_t pid = 0;  // 0: the name is no work folder's
  std::uint64_t startTime = 0;
};

// True while a process of that id exists (another user's included) and has not ended: a
// zombie, ended but not yet reaped by its parent, no longer runs.
bool ProcessRuns(pid_t pid);

// When a process started, in clock ticks after boot (the 22nd field of /proc/<pid>/stat);
// 0 when it cannot be read.
std::uint64_t ProcessStartTime(pid_t pid);

// "<pid>-<start time>" of this process ("<pid>" when its start time cannot be read): what
// the names of its work folders record.
std::string OwnProcessTag();

// The owner a tag names: "<pid>-<start time>", or "<pid>" alone; pid 0 for anything else.
ProcessOwner OwnerOfTag(std::string_view tag);

// True while the owner runs: a process of its id runs and, where its start time is known,
// started then; a process that started at another time took the id of an owner that ended.
// A start time that cannot be read now counts as the owner's.
bool OwnerRuns(const ProcessOwner& owner);

// Removes each folder directly in root whose owner (ownerOf of its name; pid 0 for a name
// that is no work folder) no longer runs; files, links and other names stay. Returns how
// many were removed.
std::size_t RemoveFoldersOfEndedProcesses(const std::filesystem::path& root,
                                          ProcessOwner (*ownerOf)(std::string_view name));

}  // namespace platform
