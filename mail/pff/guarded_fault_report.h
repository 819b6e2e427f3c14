// Bookkeeping of hardware faults caught by the fault guard: every fault is counted, and the
// first fault of each step and code is written to the PST log.
#pragma once

#include <cstdint>

// Reports a fault the guard caught in the named step (null is written "?").
void ReportGuardedFault(const char* stepName, std::uint32_t code);
// The number of faults reported so far in the process.
std::uint32_t GetGuardedFaultCount();
