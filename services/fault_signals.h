// The one process-wide handler of the hardware-fault signals: it jumps back into an active
// fault guard of the faulting thread, or else leaves the crash traces (once crash capture is
// armed) and hands the signal to the previous handler or the default action.
#pragma once

namespace services {

// Installs the handler of SIGSEGV, SIGBUS, SIGILL and SIGFPE once per process, keeping the
// handlers it replaces.
void InstallFaultSignalHandler();

// Gives the calling thread an alternate signal stack and notes its stack's bounds, once per
// thread; both are released when the thread ends.
void InstallThreadSignalStack();

}  // namespace services
