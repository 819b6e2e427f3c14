// The two traces a crash leaves: the "crash" line in the diagnostic log and the dump file.
// Everything here runs on the crash path and is async-signal-safe.
#pragma once

#include <cstdint>

#include "services/minidump_writer.h"

namespace services {

// Set by InstallCrashHandlers: from then on faults and fatal hooks leave traces.
void ArmCrashCapture();
bool IsCrashCaptureArmed();

// Only one thread leaves crash traces. The first to call owns the crash path for good; a
// second thread waits until the owner is done and gets false; the owner calling again (a
// crash inside the crash path) gets false at once.
bool BeginCrashCapture();
// Marks the owner's traces as complete.
void EndCrashCapture();

// Writes a dump for snapshot into a new file of the dump folder and remembers its path as
// the last dump; true when it was written. modules is the writer's working storage.
bool WriteCrashDump(const CrashSnapshot& snapshot, ModuleTable& modules);
// The fixed working storage of the crash path's owner.
ModuleTable& CrashPathModules();
// The path of the last dump written in this process; empty before the first.
const char* LastCrashDumpPath();

// The "crash" line for a fault: "code=0x%08X at=<module+0xoffset> dump=yes|failed".
void WriteFaultLine(std::uint32_t code, std::uint64_t address, bool dumped);
// A "crash" line with the given text.
void WriteCrashLine(const char* text);

}  // namespace services
