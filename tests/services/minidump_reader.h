// A small, independent reader of minidump (MDMP) files for the crash tests. Offsets follow
// the published format; every read is bounds-checked and a malformed file is reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace crashtest {

struct DumpThread {
  std::uint32_t id = 0;
  std::uint64_t stackStart = 0;
  std::uint32_t stackSize = 0;
  std::uint32_t stackRva = 0;
  std::uint64_t rip = 0;  // from the thread's CONTEXT
  std::uint64_t rsp = 0;
  std::uint32_t contextFlags = 0;
};

struct DumpModule {
  std::uint64_t base = 0;
  std::uint32_t size = 0;
  std::string name;
};

struct DumpException {
  std::uint32_t threadId = 0;
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  std::uint64_t address = 0;
  std::uint32_t parameterCount = 0;
  std::uint64_t contextRip = 0;
};

struct MinidumpContents {
  std::uint32_t streamCount = 0;
  std::uint64_t flags = 0;
  std::uint16_t processorArchitecture = 0;
  std::uint32_t platformId = 0;
  std::string systemDescription;
  std::uint32_t processId = 0;
  std::vector<DumpThread> threads;
  std::vector<DumpModule> modules;
  std::optional<DumpException> exception;
  std::vector<std::uint32_t> threadInfoIds;
  std::vector<std::uint8_t> bytes;

  // The dumped memory at [address, address + size), if the thread stacks hold it.
  std::optional<std::vector<std::uint8_t>> StackMemory(std::uint64_t address,
                                                       std::uint32_t size) const;
  const DumpModule* ModuleAt(std::uint64_t address) const;
};

// Parses the file; on a malformed file the error text says what is wrong.
std::optional<MinidumpContents> ReadMinidump(const std::filesystem::path& file,
                                             std::string& error);

}  // namespace crashtest
