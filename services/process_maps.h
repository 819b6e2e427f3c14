// The process's memory map (/proc/self/maps) read with raw system calls into fixed storage,
// and the loaded modules (mapped files) it shows. Async-signal-safe: nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace services {

// One line of /proc/self/maps.
struct MappingLine {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t fileOffset = 0;
  bool readable = false;
  std::string_view path;  // empty for anonymous memory; valid only during the visit
};

// Calls visit(line, context) for every mapping, in address order. False when the map
// could not be read.
bool ForEachMapping(void (*visit)(const MappingLine& line, void* context), void* context);

// The readable mapping that holds address; false when none does.
bool FindReadableMapping(std::uint64_t address, std::uint64_t& start, std::uint64_t& end);

struct LoadedModule {
  std::uint64_t base = 0;  // load address: the file's offset 0
  std::uint64_t end = 0;   // end of its last mapping
  std::string_view path;   // points into the owning table
};

// The mapped files of the process, each one module from its load address to the end of its
// last mapping. Fixed capacity; modules beyond it are left out.
class ModuleTable {
 public:
  static constexpr std::size_t kMaxModules = 1024;
  static constexpr std::size_t kPathStorage = 128 * 1024;

  // Reads the current map; false when it could not be read.
  bool Load();

  std::size_t size() const { return count_; }
  const LoadedModule& operator[](std::size_t index) const { return modules_[index]; }
  // The module whose range holds address, or null.
  const LoadedModule* Find(std::uint64_t address) const;

 private:
  static void AddMapping(const MappingLine& line, void* table);
  void Add(const MappingLine& line);

  LoadedModule modules_[kMaxModules];
  std::size_t count_ = 0;
  char paths_[kPathStorage];
  std::size_t pathsUsed_ = 0;
};

// "<file name>+0x<offset>" when address lies in a module, else "0x" and the address in
// sixteen upper-case hexadecimal digits. Writes a terminated text into out (cut to fit) and
// returns its length.
std::size_t FormatCodeAddress(const ModuleTable& modules, std::uint64_t address, char* out,
                              std::size_t capacity);

}  // namespace services
