// The crash dump files "crash-YYYYMMDD-hhmmss.dmp" in the log folder: naming, creation on the
// crash path, listing and deletion.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

// The folder of the dumps: the log folder, unless a test named another one.
std::filesystem::path GetCrashDumpFolder();
// The path for a dump written now; empty when there is no dump folder.
std::filesystem::path MakeCrashDumpPath();
// Full paths of the dump files (not folders) in the dump folder, newest first.
std::vector<std::filesystem::path> ListCrashDumps();
// The newest dump, or an empty path.
std::filesystem::path NewestCrashDump();
bool HasCrashDump();
// Deletes every dump file in the dump folder; failures are ignored.
void DeleteCrashDumps();

namespace services {

// Makes folder the dump folder instead of the log folder (an empty path restores the log
// folder) and prepares it for the crash path.
void OverrideCrashDumpFolder(const std::filesystem::path& folder);

// Copies the dump folder and the local time offset into fixed storage for the crash path.
void PrepareCrashDumpFiles();

// Creates a new dump file for writing and returns its descriptor, with its path in path;
// -1 when there is no prepared folder or no file could be created. A name already taken (a
// dump in the same second) gets "-2", "-3", ... before ".dmp". Async-signal-safe.
int CreateCrashDumpFile(char* path, std::size_t capacity);

}  // namespace services
