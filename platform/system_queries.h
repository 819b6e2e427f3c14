// Small questions to the system: a file's size and the number of processors.
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

// The size of the file at path; 0 when it cannot be opened for reading.
std::uint64_t GetFileSizeOfPath(const std::filesystem::path& path);

// The number of processors online, at least 1.
unsigned GetProcessorCount();

// The number of processors this process may run on (its affinity), at least 1.
unsigned GetUsableProcessorCount();

}  // namespace platform
