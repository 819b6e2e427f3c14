// Small questions to the system: a file's size, the number of processors and a process's memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace platform {

// The size of the file at path; 0 when it cannot be opened for reading.
std::uint64_t GetFileSizeOfPath(const std::filesystem::path& path);

// The number of processors online, at least 1.
unsigned GetProcessorCount();

// The number of processors this process may run on (its affinity), at least 1.
unsigned GetUsableProcessorCount();

// The resident memory of the process in bytes; 0 when it cannot be read.
std::uint64_t GetResidentBytes(pid_t pid);

}  // namespace platform
