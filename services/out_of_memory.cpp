/*
 * Replaces the global operator new and delete with versions over malloc and free. On failure,
 * Allocate calls the installed new_handler and retries, like the standard operator new. When no
 * handler is left, OnNewHandlerFailure writes the "kind=oom" crash line if InstallOutOfMemoryLine
 * has run, then throws std::bad_alloc. The nothrow forms turn that exception into a null return.
 */
#include "services/out_of_memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "services/crash_capture.h"
#include "services/crash_traces.h"
#include "services/signal_safe_text.h"

namespace {

// Atomic so that a store made on one thread is seen by an allocation failing on another.
std::atomic<bool> lineInstalled{false};

}  // namespace

void services::InstallOutOfMemoryLine() { lineInstalled.store(true); }

void OnNewHandlerFailure(std::size_t size) {
  if (lineInstalled.load()) {
    // Written without allocating, and the log mutex is only tried: this may run while the
    // failing allocation came from inside the log writer.
    services::SignalSafeText<64> text;
    text.Append("kind=oom bytes=").AppendDecimal(size);
    services::WriteCrashLine(text.c_str());
  }
  throw std::bad_alloc();
}

namespace {

void* Allocate(std::size_t size) {
  for (;;) {
    // A zero-byte request asks malloc for one byte, so the result is a non-null pointer distinct
    // from other allocations.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) OnNewHandlerFailure(size);
    // The handler may free memory and return, install another handler, or throw; after a return
    // the loop tries malloc again.
    handler();
  }
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Any exception from the handler or from the failure path becomes nullptr here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
