/*
 * Reads /proc/self/maps with raw system calls into a fixed stack buffer and hands each parsed line
 * to a callback. A line's path view points into that buffer, so it is valid only during the
 * callback. FindReadableMapping uses this to find the readable range holding an address.
 * ModuleTable copies file-backed mappings into a fixed table, with fixed storage for their paths,
 * and merges consecutive mappings of one file. FormatCodeAddress prints an address as a file name
 * plus offset into a module, or as plain hex.
 */
#include "services/process_maps.h"

#include <fcntl.h>

#include <cstring>

#include "services/raw_syscalls.h"
#include "services/signal_safe_text.h"

namespace services {
namespace {

// A maps line is the range, permissions, offset, device and inode (at most ~100 bytes) and
// a path of at most PATH_MAX bytes.
constexpr std::size_t kLineCapacity = 4096 + 128;

// Accepts lowercase digits only, as maps prints them, and stops at the first other character; with
// no digits it returns 0.
std::uint64_t ParseHex(std::string_view& text) {
  std::uint64_t value = 0;
  while (!text.empty()) {
    const char c = text.front();
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      break;
    }
    value = (value << 4) | digit;
    text.remove_prefix(1);
  }
  return value;
}

// Drops one field and the blanks after it.
void SkipField(std::string_view& text) {
  while (!text.empty() && text.front() != ' ') text.remove_prefix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

// "start-end perms offset dev inode   path"
bool ParseMappingLine(std::string_view text, MappingLine& line) {
  line.start = ParseHex(text);
  if (text.empty() || text.front() != '-') return false;
  text.remove_prefix(1);
  line.end = ParseHex(text);
  // Needs the blank plus four permission letters; text[1] is the first permission letter, 'r' when
  // the range is readable.
  if (text.size() < 5 || text.front() != ' ') return false;
  line.readable = text[1] == 'r';
  SkipField(text);  // the blank, then the permissions
  SkipField(text);
  line.fileOffset = ParseHex(text);
  SkipField(text);  // the offset's end
  SkipField(text);  // device
  SkipField(text);  // inode
  // The rest of the line, empty for anonymous mappings.
  line.path = text;
  return true;
}

struct AddressQuery {
  std::uint64_t address;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool found = false;
};

void MatchReadable(const MappingLine& line, void* context) {
  auto& query = *static_cast<AddressQuery*>(context);
  // A later matching line would overwrite an earlier one.
  if (line.readable && query.address >= line.start && query.address < line.end) {
    query.start = line.start;
    query.end = line.end;
    query.found = true;
  }
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ForEachMapping(void (*visit)(const MappingLine& line, void* context), void* context) {
  const int fd = raw::Open("/proc/self/maps", O_RDONLY);
  if (fd < 0) return false;
  char buffer[kLineCapacity];
  std::size_t filled = 0;
  bool readFailed = false;
  for (;;) {
    // Reads into the space left after the carried-over partial line.
    const ssize_t got = raw::Read(fd, buffer + filled, sizeof buffer - filled);
    if (got < 0) readFailed = true;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < filled; ++i) {
      if (buffer[i] != '\n') continue;
      MappingLine line;
      if (ParseMappingLine(std::string_view(buffer + lineStart, i - lineStart), line)) {
        visit(line, context);
      }
      lineStart = i + 1;
    }
    // A full buffer without a newline cannot hold the line, so its bytes are discarded.
    if (lineStart == 0 && filled == sizeof buffer) {
      filled = 0;  // a line longer than any real one: drop it
      continue;
    }
    // Moves the incomplete last line to the front so the next read completes it.
    std::memmove(buffer, buffer + lineStart, filled - lineStart);
    filled -= lineStart;
  }
  raw::Close(fd);
  // Lines seen before a failed read have still been visited.
  return !readFailed;
}

bool FindReadableMapping(std::uint64_t address, std::uint64_t& start, std::uint64_t& end) {
  AddressQuery query{address};
  if (!ForEachMapping(&MatchReadable, &query) || !query.found) return false;
  start = query.start;
  end = query.end;
  return true;
}

bool ModuleTable::Load() {
  // Resetting reuses the path storage, so paths returned by an earlier Load are overwritten as new
  // ones are added.
  count_ = 0;
  pathsUsed_ = 0;
  return ForEachMapping(&ModuleTable::AddMapping, this);
}

void ModuleTable::AddMapping(const MappingLine& line, void* table) {
  static_cast<ModuleTable*>(table)->Add(line);
}

void ModuleTable::Add(const MappingLine& line) {
  // Only absolute paths count as modules; anonymous and bracketed mappings are skipped.
  if (line.path.empty() || line.path.front() != '/') return;
  // The later mappings of a file continue its module, also past an anonymous gap (.bss).
  if (count_ > 0 && modules_[count_ - 1].path == line.path) {
    modules_[count_ - 1].end = line.end;
    return;
  }
  // A full table, or a path that no longer fits the storage, drops that module.
  if (count_ == kMaxModules || line.path.size() > kPathStorage - pathsUsed_) return;
  char* stored = paths_ + pathsUsed_;
  std::memcpy(stored, line.path.data(), line.path.size());
  pathsUsed_ += line.path.size();
  LoadedModule& module = modules_[count_++];
  // Example: start 0x7f0000001000 with file offset 0x1000 gives base 0x7f0000000000. An offset
  // larger than the start falls back to the start.
  module.base = line.start >= line.fileOffset ? line.start - line.fileOffset : line.start;
  module.end = line.end;
  module.path = std::string_view(stored, line.path.size());
}

const LoadedModule* ModuleTable::Find(std::uint64_t address) const {
  for (std::size_t i = 0; i < count_; ++i) {
    // Linear search; the first module whose range holds the address wins.
    if (address >= modules_[i].base && address < modules_[i].end) return &modules_[i];
  }
  return nullptr;
}

std::size_t FormatCodeAddress(const ModuleTable& modules, std::uint64_t address, char* out,
                              std::size_t capacity) {
  SignalSafeText<512> text;
  // Address 0 is never looked up and prints as hex.
  const LoadedModule* module = address != 0 ? modules.Find(address) : nullptr;
  if (module != nullptr) {
    // Example: base 0x400000 and address 0x401f40 print as the file name, then "+0x", then 0x1f40
    // in hex.
    text.Append(FileNameOf(module->path)).Append("+0x").AppendHex(address - module->base, 1, false);
  } else {
    text.Append("0x").AppendHex(address, 16, true);
  }
  // With no room nothing is written; otherwise the text is cut to capacity - 1 bytes and
  // NUL-terminated, and its length is returned.
  if (capacity == 0) return 0;
  const std::size_t length = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(out, text.c_str(), length);
  out[length] = '\0';
  return length;
}

}  // namespace services
