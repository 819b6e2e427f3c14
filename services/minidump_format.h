// The on-disk records of the minidump (MDMP) format that the crash writer emits, x86-64
// flavour, little-endian and packed exactly as the format lays them out.
#pragma once

#include <cstdint>

namespace services::minidump {

// Header.signature gets this only when the header is patched in at offset 0 after every stream is
// written, and that patch is skipped once any write has failed, so a dump cut short keeps a zeroed
// signature.
inline constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
inline constexpr std::uint32_t kVersion = 0xA793;
// Value for Header.flags; the writer sets it because every dump it makes carries a ThreadInfoList
// stream.
inline constexpr std::uint64_t kWithThreadInfo = 0x1000;

// Values for Directory.streamType. The writer adds each kind at most once, the exception stream
// only for a fault, so it never needs more than seven of its kMaxStreams (8) directory slots.
enum StreamType : std::uint32_t {
  kThreadListStream = 3,
  kModuleListStream = 4,
  kMemoryListStream = 5,
  kExceptionStream = 6,
  kSystemInfoStream = 7,
  kMiscInfoStream = 15,
  kThreadInfoListStream = 17,
};

inline constexpr std::uint16_t kArchitectureAmd64 = 9;
inline constexpr std::uint32_t kPlatformLinux = 0x8201;
inline constexpr std::uint32_t kMiscInfoProcessId = 0x1;

// Each register group flag carries the architecture bit. FillContext always sets control, integer
// and segments, and adds floating point only when the ucontext has FPU state.
inline constexpr std::uint32_t kContextAmd64 = 0x00100000;
inline constexpr std::uint32_t kContextControl = kContextAmd64 | 0x1;
inline constexpr std::uint32_t kContextInteger = kContextAmd64 | 0x2;
inline constexpr std::uint32_t kContextSegments = kContextAmd64 | 0x4;
inline constexpr std::uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;

#pragma pack(push, 1)

// dataSize comes before rva, which is why StreamDirectory::Add builds its location as {size, rva}.
struct LocationDescriptor {
  std::uint32_t dataSize;
  std::uint32_t rva;
};

// Lies at offset 0; streamDirectoryRva points to numberOfStreams consecutive Directory entries.
struct Header {
  std::uint32_t signature;
  std::uint32_t version;
  std::uint32_t numberOfStreams;
  std::uint32_t streamDirectoryRva;
  std::uint32_t checkSum;
  std::uint32_t timeDateStamp;
  std::uint64_t flags;
};

struct Directory {
  std::uint32_t streamType;
  LocationDescriptor location;
};

struct MemoryDescriptor {
  std::uint64_t startOfMemoryRange;
  LocationDescriptor memory;
};

// stack.memory.rva points at raw stack bytes and threadContext at an Amd64Context elsewhere in the
// file.
struct Thread {
  std::uint32_t threadId;
  std::uint32_t suspendCount;
  std::uint32_t priorityClass;
  std::uint32_t priority;
  std::uint64_t teb;
  MemoryDescriptor stack;
  LocationDescriptor threadContext;
};

// Thirteen 32-bit values; the module writer fills only the first two and leaves the rest zero.
struct FixedFileInfo {
  std::uint32_t values[13];
};

// The packing puts the 64-bit reserved fields at unaligned offsets, and the writer patches
// moduleNameRva in place through offsetof (byte 20 of each 108-byte record).
struct Module {
  std::uint64_t baseOfImage;
  std::uint32_t sizeOfImage;
  std::uint32_t checkSum;
  std::uint32_t timeDateStamp;
  std::uint32_t moduleNameRva;
  FixedFileInfo versionInfo;
  LocationDescriptor cvRecord;
  LocationDescriptor miscRecord;
  std::uint64_t reserved0;
  std::uint64_t reserved1;
};

struct ExceptionRecord {
  std::uint32_t exceptionCode;
  std::uint32_t exceptionFlags;
  std::uint64_t exceptionRecord;
  std::uint64_t exceptionAddress;
  std::uint32_t numberParameters;
  std::uint32_t unusedAlignment;
  std::uint64_t exceptionInformation[15];
};

// threadContext points at the same context record that the thread list refers to.
struct ExceptionStream {
  std::uint32_t threadId;
  std::uint32_t alignment;
  ExceptionRecord exceptionRecord;
  LocationDescriptor threadContext;
};

// csdVersionRva points to a length-prefixed UTF-16 string written elsewhere in the file.
struct SystemInfo {
  std::uint16_t processorArchitecture;
  std::uint16_t processorLevel;
  std::uint16_t processorRevision;
  std::uint8_t numberOfProcessors;
  std::uint8_t productType;
  std::uint32_t majorVersion;
  std::uint32_t minorVersion;
  std::uint32_t buildNumber;
  std::uint32_t platformId;
  std::uint32_t csdVersionRva;
  std::uint16_t suiteMask;
  std::uint16_t reserved2;
  std::uint32_t vendorId[3];
  std::uint32_t versionInformation;
  std::uint32_t featureInformation;
  std::uint32_t amdExtendedCpuFeatures;
};

struct MiscInfo {
  std::uint32_t sizeOfInfo;
  std::uint32_t flags1;
  std::uint32_t processId;
  std::uint32_t processCreateTime;
  std::uint32_t processUserTime;
  std::uint32_t processKernelTime;
};

// The two sizes let a reader step through the entries without knowing ThreadInfo's layout.
struct ThreadInfoListHeader {
  std::uint32_t sizeOfHeader;
  std::uint32_t sizeOfEntry;
  std::uint32_t numberOfEntries;
};

struct ThreadInfo {
  std::uint32_t threadId;
  std::uint32_t dumpFlags;
  std::uint32_t dumpError;
  std::uint32_t exitStatus;
  std::uint64_t createTime;
  std::uint64_t exitTime;
  std::uint64_t kernelTime;
  std::uint64_t userTime;
  std::uint64_t startAddress;
  std::uint64_t affinity;
};

struct M128 {
  std::uint64_t low;
  std::int64_t high;
};

// CONTEXT of x86-64; FltSave has the FXSAVE layout.
struct Amd64Context {
  std::uint64_t homes[6];
  std::uint32_t contextFlags;
  std::uint32_t mxCsr;
  std::uint16_t segCs, segDs, segEs, segFs, segGs, segSs;
  std::uint32_t eFlags;
  std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
  std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
  std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  std::uint64_t rip;
  // 512 bytes, the same size as the Linux fpregs area, so FillContext copies that area whole.
  std::uint8_t fltSave[512];
  M128 vectorRegister[26];
  std::uint64_t vectorControl;
  std::uint64_t debugControl;
  std::uint64_t lastBranchToRip;
  std::uint64_t lastBranchFromRip;
  std::uint64_t lastExceptionToRip;
  std::uint64_t lastExceptionFromRip;
};

#pragma pack(pop)

// Pinning the packed sizes means a changed field stops the build instead of silently shifting
// every RVA computed from sizeof.
static_assert(sizeof(Header) == 32);
static_assert(sizeof(Directory) == 12);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(Module) == 108);
static_assert(sizeof(ExceptionStream) == 168);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(MiscInfo) == 24);
static_assert(sizeof(ThreadInfo) == 64);
static_assert(sizeof(Amd64Context) == 1232);

}  // namespace services::minidump
