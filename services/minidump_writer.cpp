/*
 * Writes a minidump sequentially into a file descriptor, using each record's file offset as its
 * RVA. WriteMinidump first appends a zeroed header and a zeroed directory of kMaxStreams slots. It
 * then appends system info, misc info, the thread's context, the stack with the thread and memory
 * lists, the exception when there is one, the modules and the thread-id list, and each stream
 * registers its location in a StreamDirectory. Values known only later (module name RVAs, the
 * thread-info count, the directory, the header) are filled in by positional Patch writes.
 * DumpOutput keeps the first failure, so the result says whether every write succeeded.
 */
#include "services/minidump_writer.h"

#include <fcntl.h>

#include <cstddef>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/text.h"
#include "services/minidump_format.h"
#include "services/minidump_records.h"
#include "services/raw_syscalls.h"

namespace services {
namespace {

using namespace minidump;

constexpr std::size_t kMaxStreams = 8;
// Bytes kept below the stack pointer (the x86-64 red zone) and at most above it.
constexpr std::uint64_t kRedZone = 128;
// Caps the stack copy at 256 KiB above its low end.
constexpr std::uint64_t kMaxStackBytes = 256 * 1024;

// Sequential output into the dump file; positions are the format's RVAs. The first
// failure sticks and every later write is skipped.
class DumpOutput {
 public:
  explicit DumpOutput(int fd) : fd_(fd) {}

  // Position advances even after a failure, so every RVA handed out stays consistent with the
  // layout the dump would have had.
  std::uint32_t Append(const void* data, std::size_t size) {
    const std::uint32_t rva = position_;
    if (ok_) ok_ = raw::WriteAll(fd_, data, size);
    position_ += static_cast<std::uint32_t>(size);
    return rva;
  }

  template <typename Record>
  std::uint32_t Append(const Record& record) {
    return Append(&record, sizeof record);
  }

  // Rewrites bytes already appended at rva without moving the append position.
  void Patch(std::uint32_t rva, const void* data, std::size_t size) {
    if (ok_) ok_ = raw::WriteAllAt(fd_, data, size, rva);
  }

  void AlignTo(std::uint32_t alignment) {
    static const char zeros[16] = {};
    // Example: position 37 and alignment 8 give (8 - 5) % 8 = 3 zero bytes, reaching 40; at 40
    // nothing is added. The zero buffer covers alignments up to 16.
    const std::uint32_t padding = (alignment - position_ % alignment) % alignment;
    if (padding > 0) Append(zeros, padding);
  }

  // A MINIDUMP_STRING: byte length, UTF-16LE text, a terminating zero unit.
  std::uint32_t AppendString(std::string_view utf8) {
    AlignTo(4);
    // Counts the text's bytes only; the terminating zero unit is written but not counted.
    const auto byteLength = static_cast<std::uint32_t>(platform::Utf16UnitCount(utf8) * 2);
    const std::uint32_t rva = Append(byteLength);
    char16_t chunk[128];
    std::size_t filled = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
      // Flushes while fewer than two units are free, because one code point can encode to a
      // surrogate pair.
      if (filled + 2 > std::size(chunk)) {
        Append(chunk, filled * sizeof(char16_t));
        filled = 0;
      }
      filled += platform::EncodeUtf16(platform::DecodeUtf8(utf8, pos), chunk + filled);
    }
    chunk[filled++] = 0;
    Append(chunk, filled * sizeof(char16_t));
    return rva;
  }

  std::uint32_t position() const { return position_; }
  bool ok() const { return ok_; }

 private:
  int fd_;
  std::uint32_t position_ = 0;
  bool ok_ = true;
};

class StreamDirectory {
 public:
  void Add(std::uint32_t type, std::uint32_t rva, std::uint32_t size) {
    // Stream entries beyond kMaxStreams are dropped without notice.
    if (count_ < kMaxStreams) entries_[count_++] = Directory{type, {size, rva}};
  }
  const Directory* entries() const { return entries_; }
  std::uint32_t count() const { return count_; }

 private:
  Directory entries_[kMaxStreams] = {};
  std::uint32_t count_ = 0;
};

void WriteSystemInfo(DumpOutput& out, StreamDirectory& directory) {
  SystemInfo info;
  SignalSafeText<512> description;
  FillSystemInfo(info, description);
  // The string is written before the record, so its RVA is already known when the record is
  // appended and needs no patch.
  info.csdVersionRva = out.AppendString(description.view());
  out.AlignTo(8);
  directory.Add(kSystemInfoStream, out.Append(info), sizeof info);
}

void WriteMiscInfo(DumpOutput& out, StreamDirectory& directory) {
  MiscInfo info = {};
  info.sizeOfInfo = sizeof info;
  info.flags1 = kMiscInfoProcessId;
  info.processId = static_cast<std::uint32_t>(raw::ProcessId());
  directory.Add(kMiscInfoStream, out.Append(info), sizeof info);
}

// The stack from just below the stack pointer up to the end of its mapping (at most
// kMaxStackBytes); an empty range when the stack pointer lies in no readable mapping, as
// after a stack overflow.
MemoryDescriptor WriteStack(DumpOutput& out, std::uint64_t stackPointer) {
  MemoryDescriptor stack = {};
  std::uint64_t start = 0, end = 0;
  if (!FindReadableMapping(stackPointer, start, end)) return stack;
  // Example: stack pointer 0x7ffd1238 minus the 128-byte red zone is 0x7ffd11b8, which rounds down
  // to 0x7ffd11b0. The range is then clamped to the mapping start and ends at the mapping end or
  // at 256 KiB, whichever comes first.
  std::uint64_t low = (stackPointer - kRedZone) & ~std::uint64_t{15};
  if (low < start) low = start;
  const std::uint64_t high = end - low > kMaxStackBytes ? low + kMaxStackBytes : end;
  out.AlignTo(16);
  stack.startOfMemoryRange = low;
  stack.memory.dataSize = static_cast<std::uint32_t>(high - low);
  // Copies the process's own memory straight from the stack range into the file.
  stack.memory.rva = out.Append(reinterpret_cast<const void*>(low), high - low);
  return stack;
}

void WriteThreadAndMemoryLists(DumpOutput& out, StreamDirectory& directory,
                               const CrashSnapshot& snapshot, LocationDescriptor context) {
  // The stack is appended before the thread record, so the record can hold its RVA without a later
  // patch.
  const MemoryDescriptor stack =
      WriteStack(out, static_cast<std::uint64_t>(snapshot.context->uc_mcontext.gregs[REG_RSP]));

  out.AlignTo(8);
  const std::uint32_t one = 1;
  Thread thread = {};
  thread.threadId = static_cast<std::uint32_t>(snapshot.threadId);
  thread.stack = stack;
  thread.threadContext = context;
  // The thread list is a count of 1 followed by the one record.
  const std::uint32_t threadListRva = out.Append(one);
  out.Append(thread);
  directory.Add(kThreadListStream, threadListRva, sizeof one + sizeof thread);

  // When the stack range is empty, the memory list holds zero ranges instead of a zero-length one.
  const std::uint32_t ranges = stack.memory.dataSize > 0 ? 1 : 0;
  const std::uint32_t memoryListRva = out.Append(ranges);
  if (ranges > 0) out.Append(stack);
  directory.Add(kMemoryListStream, memoryListRva,
                static_cast<std::uint32_t>(sizeof ranges + ranges * sizeof stack));
}

void WriteException(DumpOutput& out, StreamDirectory& directory, const CrashSnapshot& snapshot,
                    LocationDescriptor context) {
  ExceptionStream exception = {};
  exception.threadId = static_cast<std::uint32_t>(snapshot.threadId);
  exception.exceptionRecord.exceptionCode = static_cast<std::uint32_t>(snapshot.signalNumber);
  exception.exceptionRecord.exceptionFlags = static_cast<std::uint32_t>(snapshot.signalCode);
  exception.exceptionRecord.exceptionAddress = snapshot.faultAddress;
  exception.threadContext = context;
  out.AlignTo(8);
  directory.Add(kExceptionStream, out.Append(exception), sizeof exception);
}

void WriteModuleList(DumpOutput& out, StreamDirectory& directory, ModuleTable& modules) {
  // Refills the table from the current maps; if reading fails, whatever modules were parsed are
  // still written.
  modules.Load();
  const auto count = static_cast<std::uint32_t>(modules.size());
  out.AlignTo(8);
  const std::uint32_t listRva = out.Append(count);
  const std::uint32_t firstRecord = out.position();
  for (std::uint32_t i = 0; i < count; ++i) {
    Module record = {};
    record.baseOfImage = modules[i].base;
    const std::uint64_t size = modules[i].end - modules[i].base;
    // Images larger than 4 GiB report a size of 0xFFFFFFFF.
    record.sizeOfImage = static_cast<std::uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
    record.versionInfo.values[0] = 0xFEEF04BD;  // VS_FIXEDFILEINFO signature
    record.versionInfo.values[1] = 0x00010000;  // and structure version
    out.Append(record);
  }
  // The stream covers only the count and the records. The names go after it and each record's
  // moduleNameRva is patched, e.g. record 2's field lies at firstRecord + 2 * 108 + 20.
  directory.Add(kModuleListStream, listRva, out.position() - listRva);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t nameRva = out.AppendString(modules[i].path);
    out.Patch(firstRecord + i * sizeof(Module) + offsetof(Module, moduleNameRva), &nameRva,
              sizeof nameRva);
  }
}

// Every thread of the process by id, from /proc/self/task.
void WriteThreadInfoList(DumpOutput& out, StreamDirectory& directory) {
  out.AlignTo(8);
  // numberOfEntries starts at 0 and is patched once the directory has been read, since the thread
  // count is not known beforehand.
  ThreadInfoListHeader header = {sizeof(ThreadInfoListHeader), sizeof(ThreadInfo), 0};
  const std::uint32_t headerRva = out.Append(header);
  const int fd = raw::Open("/proc/self/task", O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      // Returns the number of bytes of entries read, 0 at the end of the directory and a negative
      // value on error; both of the latter end the loop.
      const long got = raw::ReadDirectoryEntries(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long offset = 0; offset < got;) {
        // linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
        std::uint16_t recordLength;
        // memcpy reads the length without assuming the field's alignment.
        std::memcpy(&recordLength, buffer + offset + 16, sizeof recordLength);
        const char* name = buffer + offset + 19;
        std::uint32_t id = 0;
        for (; *name >= '0' && *name <= '9'; ++name) id = id * 10 + static_cast<std::uint32_t>(*name - '0');
        // Only names made wholly of digits with a nonzero value count, which skips "." and "..".
        if (*name == '\0' && id != 0) {
          ThreadInfo info = {};
          info.threadId = id;
          out.Append(info);
          ++header.numberOfEntries;
        }
        offset += recordLength;
      }
    }
    raw::Close(fd);
  }
  out.Patch(headerRva, &header, sizeof header);
  directory.Add(kThreadInfoListStream, headerRva, out.position() - headerRva);
}

}  // namespace

bool WriteMinidump(int fd, const CrashSnapshot& snapshot, ModuleTable& modules) {
  // With no register context nothing is written and false is returned.
  if (snapshot.context == nullptr) return false;
  DumpOutput out(fd);
  Header header = {};
  out.Append(header);
  // Reserving all slots up front lets the streams follow immediately; only directory.count()
  // entries are patched in at the end, and the unused slots stay zero.
  const Directory reserved[kMaxStreams] = {};
  const std::uint32_t directoryRva = out.Append(reserved, sizeof reserved);
  StreamDirectory directory;

  WriteSystemInfo(out, directory);
  WriteMiscInfo(out, directory);
  Amd64Context context;
  FillContext(*snapshot.context, context);
  out.AlignTo(16);
  // The context is written once; the thread list and the exception stream both point at this one
  // location.
  const LocationDescriptor contextLocation = {sizeof context, out.Append(context)};
  WriteThreadAndMemoryLists(out, directory, snapshot, contextLocation);
  if (snapshot.hasException) WriteException(out, directory, snapshot, contextLocation);
  WriteModuleList(out, directory, modules);
  WriteThreadInfoList(out, directory);

  header.signature = kSignature;
  header.version = kVersion;
  header.numberOfStreams = directory.count();
  header.streamDirectoryRva = directoryRva;
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  // Keeps the low 32 bits of the seconds.
  header.timeDateStamp = static_cast<std::uint32_t>(now.tv_sec);
  header.flags = kWithThreadInfo;
  out.Patch(directoryRva, directory.entries(), directory.count() * sizeof(Directory));
  // The header goes in last, so a valid signature appears only when every earlier write succeeded.
  out.Patch(0, &header, sizeof header);
  return out.ok();
}

}  // namespace services
