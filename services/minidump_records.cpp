/*
 * Fills the system-info and register records of a minidump from what the kernel and the processor
 * report. FillSystemInfo zeroes its record, then takes the processor count from the affinity mask,
 * vendor, family and model from cpuid, and the version numbers from uname's release string. The
 * full uname text goes into the caller's description buffer. FillContext zeroes a CONTEXT and
 * copies the general, segment and, when present, FPU/SSE registers out of a ucontext. Neither
 * function allocates, and both system calls go through syscall() directly.
 */
#include "services/minidump_records.h"

#include <cpuid.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace services::minidump {
namespace {

// Parses the leading decimal number of text and drops it and one following separator.
std::uint32_t TakeNumber(std::string_view& text) {
  // Example: "6.8.0-45" gives 6, then 8, then 0, each call dropping the following '.' or '-'. A
  // field with no digits gives 0 but still drops one character.
  std::uint32_t value = 0;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    value = value * 10 + static_cast<std::uint32_t>(text.front() - '0');
    text.remove_prefix(1);
  }
  if (!text.empty()) text.remove_prefix(1);
  return value;
}

std::uint8_t CountUsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The raw syscall returns the number of mask bytes written, so anything not positive means
  // failure, and one processor is reported. The count is capped at 255 to fit the 8-bit field.
  if (::syscall(SYS_sched_getaffinity, 0, sizeof set, &set) <= 0) return 1;
  const int count = CPU_COUNT(&set);
  return static_cast<std::uint8_t>(count > 255 ? 255 : count);
}

void FillProcessor(SystemInfo& info) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Without leaf 0 nothing about the processor is known, so every processor field stays zero.
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return;
  // EBX, EDX, ECX is the order in which the registers hold the vendor text.
  info.vendorId[0] = ebx;
  info.vendorId[1] = edx;
  info.vendorId[2] = ecx;
  const bool amd = ebx == 0x68747541;  // "Auth"enticAMD
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    info.versionInformation = eax;
    info.featureInformation = edx;
    // Example: eax 0x000906EA gives stepping 0xA, base model 0xE and family 6. Because family is
    // at least 6, the extended model 9 is added as 0x90, so model is 0x9E, processorLevel is 6 and
    // processorRevision is 0x9E0A.
    unsigned family = (eax >> 8) & 0xF;
    unsigned model = (eax >> 4) & 0xF;
    if (family == 0xF) family += (eax >> 20) & 0xFF;
    if (family >= 6) model += ((eax >> 16) & 0xF) << 4;
    info.processorLevel = static_cast<std::uint16_t>(family);
    info.processorRevision = static_cast<std::uint16_t>((model << 8) | (eax & 0xF));
  }
  // The extended feature leaf is read only for that vendor; otherwise amdExtendedCpuFeatures stays
  // zero.
  if (amd && __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0) {
    info.amdExtendedCpuFeatures = edx;
  }
}

}  // namespace

void FillContext(const ucontext_t& source, Amd64Context& context) {
  // Zeroing first leaves the homes, debug and vector registers, ds and es all zero, since nothing
  // below sets them.
  std::memset(&context, 0, sizeof context);
  const greg_t* gregs = source.uc_mcontext.gregs;
  context.contextFlags = kContextControl | kContextInteger | kContextSegments;
  context.rax = static_cast<std::uint64_t>(gregs[REG_RAX]);
  context.rcx = static_cast<std::uint64_t>(gregs[REG_RCX]);
  context.rdx = static_cast<std::uint64_t>(gregs[REG_RDX]);
  context.rbx = static_cast<std::uint64_t>(gregs[REG_RBX]);
  context.rsp = static_cast<std::uint64_t>(gregs[REG_RSP]);
  context.rbp = static_cast<std::uint64_t>(gregs[REG_RBP]);
  context.rsi = static_cast<std::uint64_t>(gregs[REG_RSI]);
  context.rdi = static_cast<std::uint64_t>(gregs[REG_RDI]);
  context.r8 = static_cast<std::uint64_t>(gregs[REG_R8]);
  context.r9 = static_cast<std::uint64_t>(gregs[REG_R9]);
  context.r10 = static_cast<std::uint64_t>(gregs[REG_R10]);
  context.r11 = static_cast<std::uint64_t>(gregs[REG_R11]);
  context.r12 = static_cast<std::uint64_t>(gregs[REG_R12]);
  context.r13 = static_cast<std::uint64_t>(gregs[REG_R13]);
  context.r14 = static_cast<std::uint64_t>(gregs[REG_R14]);
  context.r15 = static_cast<std::uint64_t>(gregs[REG_R15]);
  context.rip = static_cast<std::uint64_t>(gregs[REG_RIP]);
  context.eFlags = static_cast<std::uint32_t>(gregs[REG_EFL]);
  // cs, gs, fs and (on current kernels) ss, 16 bits each.
  const auto segments = static_cast<std::uint64_t>(gregs[REG_CSGSFS]);
  context.segCs = static_cast<std::uint16_t>(segments);
  context.segGs = static_cast<std::uint16_t>(segments >> 16);
  context.segFs = static_cast<std::uint16_t>(segments >> 32);
  context.segSs = static_cast<std::uint16_t>(segments >> 48);
  // Without an FPU area the floating-point flag stays clear and fltSave stays zero, so readers
  // don't trust it.
  if (source.uc_mcontext.fpregs != nullptr) {
    static_assert(sizeof(*source.uc_mcontext.fpregs) == sizeof context.fltSave);
    std::memcpy(context.fltSave, source.uc_mcontext.fpregs, sizeof context.fltSave);
    context.mxCsr = source.uc_mcontext.fpregs->mxcsr;
    context.contextFlags |= kContextFloatingPoint;
  }
}

void FillSystemInfo(SystemInfo& info, SignalSafeText<512>& description) {
  std::memset(&info, 0, sizeof info);
  info.processorArchitecture = kArchitectureAmd64;
  info.platformId = kPlatformLinux;
  info.numberOfProcessors = CountUsableProcessors();
  FillProcessor(info);
  struct utsname names;
  // If uname fails, the version numbers stay zero and description stays empty.
  if (::syscall(SYS_uname, &names) == 0) {
    std::string_view release = names.release;
    info.majorVersion = TakeNumber(release);
    info.minorVersion = TakeNumber(release);
    info.buildNumber = TakeNumber(release);
    description.Append(names.sysname).Append(" ").Append(names.release).Append(" ");
    description.Append(names.version).Append(" ").Append(names.machine);
  }
}

}  // namespace services::minidump
