// Some damaged camera files make LibRaw overrun a fixed text buffer; the C library's checked
// string copy then ends the process with abort() before anything is written. This guard
// turns such an abort on the calling thread into a failed step instead. Others make LibRaw
// fault; RunCatchingAbortAndFault adds the fault guard (services/fault_guard.h) for those.
#pragma once

namespace imagekit {

using AbortGuardedStep = void (*)(void* argument);

// Runs step(argument) on the calling thread. True when it returned; false when it called
// abort(), in which case the step's own frames are left without running their destructors.
// An abort on another thread, or outside a step, goes to the handler that was there before.
// Steps do not nest.
bool RunCatchingAbort(AbortGuardedStep step, void* argument);

enum class GuardedStepEnd { kReturned, kAborted, kFaulted };

// Runs step(argument) under both guards. After a fault the step's state is not to be trusted:
// what it held is not released, nor should what it wrote be used.
GuardedStepEnd RunCatchingAbortAndFault(AbortGuardedStep step, void* argument);

}  // namespace imagekit
