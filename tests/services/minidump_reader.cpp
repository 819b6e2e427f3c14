/*
 * Loads a minidump file whole into memory and parses it into MinidumpContents. The header gives
 * the stream directory, and each directory entry is sent by its type to a reader for threads,
 * modules, the exception, system information, the process id or thread info. Every read goes
 * through Bytes, which throws on any read past the end. ReadMinidump catches that, stores the
 * message in error and returns no result. StackMemory and ModuleAt then answer lookups from the
 * parsed threads and modules, copying stack bytes out of the kept file image.
 */
#include "tests/services/minidump_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/text.h"

namespace crashtest {
namespace {

// Holds only a reference to the bytes, so it must not outlive the vector it was built from;
// ReadMinidump builds it over dump.bytes.
class Bytes {
 public:
  explicit Bytes(const std::vector<std::uint8_t>& data) : data_(data) {}

  template <typename T>
  T At(std::uint64_t offset) const {
    // Checks that the whole read fits: with 8 bytes of data, a uint32_t at offset 6 would need
    // bytes 6 through 9, so it throws. memcpy then copies the bytes into the value without needing
    // aligned storage.
    if (offset + sizeof(T) > data_.size()) throw std::runtime_error("read past the end");
    T value;
    std::memcpy(&value, data_.data() + offset, sizeof value);
    return value;
  }

  // A MINIDUMP_STRING: 32-bit byte length, UTF-16LE units, a zero unit.
  std::string String(std::uint32_t rva) const {
    const auto length = At<std::uint32_t>(rva);
    if (length % 2 != 0) throw std::runtime_error("odd string length");
    std::u16string units;
    // Reads length / 2 units after the 4-byte length. For example, a length of 6 reads units at
    // rva+4, rva+6 and rva+8, and then expects the zero unit at rva+10.
    for (std::uint32_t i = 0; i < length; i += 2) units += At<char16_t>(rva + 4 + i);
    if (At<char16_t>(rva + 4 + length) != 0) throw std::runtime_error("unterminated string");
    return platform::Utf16ToUtf8(units);
  }

 private:
  const std::vector<std::uint8_t>& data_;
};

// ReadContext accepts only a context of exactly this size and reads three fields at these fixed
// offsets; any other size throws.
constexpr std::uint32_t kContextSize = 1232;
constexpr std::uint32_t kContextFlags = 0x30;
constexpr std::uint32_t kContextRsp = 0x98;
constexpr std::uint32_t kContextRip = 0xF8;

void ReadContext(const Bytes& in, std::uint32_t size, std::uint32_t rva, DumpThread& thread) {
  if (size != kContextSize) throw std::runtime_error("context of the wrong size");
  thread.contextFlags = in.At<std::uint32_t>(rva + kContextFlags);
  thread.rsp = in.At<std::uint64_t>(rva + kContextRsp);
  thread.rip = in.At<std::uint64_t>(rva + kContextRip);
}

void ReadThreads(const Bytes& in, std::uint32_t rva, MinidumpContents& dump) {
  const auto count = in.At<std::uint32_t>(rva);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Entries are 48 bytes apart after the 4-byte count, and the multiply is done in 64 bits
    // through 48ull.
    const std::uint64_t entry = rva + 4 + i * 48ull;
    DumpThread thread;
    thread.id = in.At<std::uint32_t>(entry);
    thread.stackStart = in.At<std::uint64_t>(entry + 24);
    thread.stackSize = in.At<std::uint32_t>(entry + 32);
    thread.stackRva = in.At<std::uint32_t>(entry + 36);
    // The value read here is discarded. The read only makes Bytes throw when a stack range runs
    // past the file, and StackMemory relies on that check when it later copies from the range.
    if (thread.stackSize > 0) in.At<std::uint8_t>(thread.stackRva + thread.stackSize - 1ull);
    ReadContext(in, in.At<std::uint32_t>(entry + 40), in.At<std::uint32_t>(entry + 44), thread);
    dump.threads.push_back(thread);
  }
}

void ReadModules(const Bytes& in, std::uint32_t rva, MinidumpContents& dump) {
  const auto count = in.At<std::uint32_t>(rva);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Module entries are 108 bytes apart, and the name is reached through the RVA stored at offset
    // 20 of each entry.
    const std::uint64_t entry = rva + 4 + i * 108ull;
    DumpModule module;
    module.base = in.At<std::uint64_t>(entry);
    module.size = in.At<std::uint32_t>(entry + 8);
    module.name = in.String(in.At<std::uint32_t>(entry + 20));
    dump.modules.push_back(module);
  }
}

void ReadException(const Bytes& in, std::uint32_t rva, MinidumpContents& dump) {
  DumpException exception;
  exception.threadId = in.At<std::uint32_t>(rva);
  exception.code = in.At<std::uint32_t>(rva + 8);
  exception.flags = in.At<std::uint32_t>(rva + 12);
  exception.address = in.At<std::uint64_t>(rva + 24);
  exception.parameterCount = in.At<std::uint32_t>(rva + 32);
  // A parameter count above 15 is rejected and ends the whole parse.
  if (exception.parameterCount > 15) throw std::runtime_error("too many exception parameters");
  DumpThread context;
  // The context is parsed into a scratch thread only to take its rip value.
  ReadContext(in, in.At<std::uint32_t>(rva + 160), in.At<std::uint32_t>(rva + 164), context);
  exception.contextRip = context.rip;
  dump.exception = exception;
}

void ReadSystemInfo(const Bytes& in, std::uint32_t rva, MinidumpContents& dump) {
  dump.processorArchitecture = in.At<std::uint16_t>(rva);
  dump.platformId = in.At<std::uint32_t>(rva + 20);
  dump.systemDescription = in.String(in.At<std::uint32_t>(rva + 24));
}

void ReadThreadInfo(const Bytes& in, std::uint32_t rva, MinidumpContents& dump) {
  // Entries start headerSize bytes into the stream and are entrySize apart. Only the first four
  // bytes of each entry are read, which is why entries smaller than 4 bytes are refused.
  const auto headerSize = in.At<std::uint32_t>(rva);
  const auto entrySize = in.At<std::uint32_t>(rva + 4);
  const auto count = in.At<std::uint32_t>(rva + 8);
  if (entrySize < 4) throw std::runtime_error("thread info entries too small");
  for (std::uint32_t i = 0; i < count; ++i) {
    dump.threadInfoIds.push_back(in.At<std::uint32_t>(rva + headerSize + i * entrySize));
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> MinidumpContents::StackMemory(
    std::uint64_t address, std::uint32_t size) const {
  for (const DumpThread& thread : threads) {
    // The whole requested range must lie inside one thread's captured stack, and the first thread
    // that fits wins. For example, with stackStart 0x1000 and stackSize 0x200, address 0x1100 with
    // size 16 fits, and the bytes come from stackRva + 0x100.
    if (address >= thread.stackStart && address + size <= thread.stackStart + thread.stackSize) {
      const std::uint64_t offset = thread.stackRva + (address - thread.stackStart);
      // Stays inside the file because ReadThreads already checked that the stack's last byte lies
      // within it.
      return std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + size);
    }
  }
  return std::nullopt;
}

const DumpModule* MinidumpContents::ModuleAt(std::uint64_t address) const {
  for (const DumpModule& module : modules) {
    // Module ranges are half-open, so base + size itself belongs to no module. The returned
    // pointer refers into modules and is invalidated if that vector changes.
    if (address >= module.base && address < module.base + module.size) return &module;
  }
  return nullptr;
}

std::optional<MinidumpContents> ReadMinidump(const std::filesystem::path& file,
                                             std::string& error) {
  MinidumpContents dump;
  std::ifstream stream(file, std::ios::binary);
  // A file that cannot be opened yields no bytes, so the first At below throws and error reports
  // the failure.
  dump.bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  const Bytes in(dump.bytes);
  try {
    if (in.At<std::uint32_t>(0) != 0x504D444D) throw std::runtime_error("no MDMP signature");
    // Only the low 16 bits of the version word are compared.
    if ((in.At<std::uint32_t>(4) & 0xFFFF) != 0xA793) throw std::runtime_error("bad version");
    dump.streamCount = in.At<std::uint32_t>(8);
    const auto directory = in.At<std::uint32_t>(12);
    dump.flags = in.At<std::uint64_t>(24);
    for (std::uint32_t i = 0; i < dump.streamCount; ++i) {
      // Directory entries are 12 bytes each, holding type, size and RVA.
      const std::uint64_t entry = directory + i * 12ull;
      const auto type = in.At<std::uint32_t>(entry);
      const auto size = in.At<std::uint32_t>(entry + 4);
      const auto rva = in.At<std::uint32_t>(entry + 8);
      // As with the stacks, this read only checks that each stream's last byte lies inside the
      // file before its reader runs.
      if (size > 0) in.At<std::uint8_t>(static_cast<std::uint64_t>(rva) + size - 1);
      // Stream types not listed are skipped. A repeated type adds threads, modules or thread ids
      // again, but replaces the exception and the single-valued fields.
      switch (type) {
        case 3: ReadThreads(in, rva, dump); break;
        case 4: ReadModules(in, rva, dump); break;
        case 6: ReadException(in, rva, dump); break;
        case 7: ReadSystemInfo(in, rva, dump); break;
        case 15: dump.processId = in.At<std::uint32_t>(rva + 8); break;
        case 17: ReadThreadInfo(in, rva, dump); break;
        default: break;
      }
    }
  } catch (const std::exception& failure) {
    error = failure.what();
    return std::nullopt;
  }
  return dump;
}

}  // namespace crashtest
