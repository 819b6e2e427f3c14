// The mail engine's per-process work folder and the program's own folder.
#pragma once

#include <cstddef>
#include <filesystem>

// "<private temporary folder>/Quillfen/<pid>-<process start time>/", with its trailing
// separator (platform::OwnProcessTag names the process); created when missing (a failed
// creation is ignored and the path returned all the same). Empty when there is no usable
// private temporary folder. Every call in one process gives the same folder.
std::filesystem::path GetWorkTempFolder();

// Deletes the work folders of processes that no longer run (named by a process id that no
// process has now, or that a process started at another time has), left behind by runs that
// were killed. Other names are not touched. Returns how many were deleted.
std::size_t RemoveWorkFoldersOfEndedProcesses();

// The folder of the running program's file, without a trailing separator; empty when
// unknown.
std::filesystem::path GetModuleFolder();
