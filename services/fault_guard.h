// The fault guard around risky calls into a library (the PST library, the camera-file
// decoder): a hardware fault inside the step
// (access violation, in-page error, misalignment, illegal or privileged instruction, array
// bounds, division by zero) becomes a false result instead of a crash. Guards nest; C++
// exceptions, SIGABRT and stack overflows pass through uncaught.
#pragma once

#include <cstdint>

using GuardedStep = void (*)(void* argument);

// Runs step(argument) on the calling thread inside the guard. True when the step returned;
// false when the guard caught a fault, with its Windows exception code in *faultCodeOut when
// that is not null. What the step held privately when it faulted is not released.
bool RunGuarded(GuardedStep step, void* argument, std::uint32_t* faultCodeOut);
