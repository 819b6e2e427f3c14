// Fills the fixed-size minidump records from what the running system tells.
// Async-signal-safe.
#pragma once

#include <ucontext.h>

#include "services/minidump_format.h"
#include "services/signal_safe_text.h"

namespace services::minidump {

// The registers of a signal or getcontext ucontext as an x86-64 CONTEXT.
void FillContext(const ucontext_t& source, Amd64Context& context);

// Architecture, processor, kernel version; the kernel's full description goes into
// description for the CSD version string.
void FillSystemInfo(SystemInfo& info, SignalSafeText<512>& description);

}  // namespace services::minidump
