// The mail engine's per-process work folder and the program's own folder.
#pragma once

#include <cstddef>
#include <filesystem>

#include "platform/output_folder.h"

// "<private temporary folder>/Quillfen/<pid>-<process start time>/", with its trailing
// separator (platform::OwnProcessTag names the process), made when missing. Empty, with
// `fault` naming the part of the path at fault and why, when it cannot be made or the
// private temporary folder cannot be used. Every call in one process gives the same folder.
std::filesystem::path GetWorkTempFolder(platform::FolderFault& fault);

// The folder `name` (one or more names) below the work folder, made with the folders above
// it; empty, with `fault` set, when it cannot be made.
std::filesystem::path MakeWorkFolder(const std::filesystem::path& name, platform::FolderFault& fault);

// Deletes the work folders of processes that no longer run (named by a process id that no
// process has now, or that a process started at another time has), left behind by runs that
// were killed. Other names are not touched. Returns how many were deleted.
std::size_t RemoveWorkFoldersOfEndedProcesses();

// The folder of the running program's file, without a trailing separator; empty when
// unknown.
std::filesystem::path GetModuleFolder();
