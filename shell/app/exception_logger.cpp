/*
 * Logs the first C++ throw of the process with a short backtrace, and writes "ui.exception" lines
 * for exceptions the window code reports. The link wraps __cxa_throw, so every throw passes
 * through LogFirstProgramException. That function writes only after InstallExceptionLogger has set
 * its flag, and only once. Frame addresses close above the image's ELF header are written as
 * offsets from it.
 */
#include "shell/app/exception_logger.h"

#include <execinfo.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <typeinfo>

#include "platform/text.h"
#include "services/diagnostic_log.h"

// The ELF header of the image that holds this code (the executable or the window module),
// placed by the linker.
extern "C" [[gnu::visibility("hidden")]] const char __ehdr_start;

namespace {

// 0x4000000 bytes is 64 MiB; frames farther above the base are printed as raw pointers.
constexpr std::uintptr_t kNearBaseSpan = 0x4000000;
constexpr int kMaxFrames = 16;

std::atomic<bool> exceptionLoggerInstalled{false};
// exchange(1) lets exactly one thread through, even when several threads throw at once.
std::atomic<int> firstThrowLogged{0};

std::string Cut(const std::string& text, std::size_t characters) {
  return platform::CutUtf8ToUtf16Units(text, characters);
}

}  // namespace

void InstallExceptionLogger() { exceptionLoggerInstalled.store(true); }

std::string FormatThrowFrames(std::uintptr_t base, std::span<void* const> frames) {
  std::string joined;
  char piece[32];
  for (void* const frame : frames) {
    const auto address = reinterpret_cast<std::uintptr_t>(frame);
    // Example: base 0x400000 and frame 0x401A30 give "+1A30 ". The first test keeps an address
    // below the base from wrapping the unsigned subtraction, so such an address is printed raw.
    if (address >= base && address - base < kNearBaseSpan) {
      std::snprintf(piece, sizeof(piece), "+%" PRIXPTR " ", address - base);
    } else {
      std::snprintf(piece, sizeof(piece), "[%p] ", frame);
    }
    joined += piece;
  }
  return joined;
}

bool LogFirstProgramException() {
  // Throws before InstallExceptionLogger are not logged and do not use up the one-time slot.
  if (!exceptionLoggerInstalled.load() || firstThrowLogged.exchange(1) != 0) return false;
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  const auto base = reinterpret_cast<std::uintptr_t>(&__ehdr_start);
  // A count below zero becomes an empty span, although the raw count still goes into the line.
  const std::string text = FormatThrowFrames(base, std::span<void* const>(frames, count > 0 ? count : 0));
  LogEvent("ui.throw", "base=%p frames=%d %s", static_cast<const void*>(&__ehdr_start), count,
           text.c_str());
  return true;
}

std::string CurrentExceptionText() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return {};
  try {
    // Rethrowing is how the exception's type is recovered; anything not derived from
    // std::exception gives an empty text.
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    return Cut(error.what(), 511);
  } catch (...) {
  }
  return {};
}

void LogUiException(const UiExceptionInfo& info) {
  LogEvent("ui.exception",
           "msg=0x%04X wParam=0x%08" PRIXPTR " lParam=0x%08" PRIXPTR " hwnd=0x%08" PRIXPTR
           " id=%d class=%s title=%s text=%s",
           info.message, info.wParam, info.lParam, info.window, info.controlId,
           Cut(info.className, 127).c_str(), Cut(info.title, 255).c_str(), Cut(info.text, 511).c_str());
}

// Every throw in code linked into the program comes here (the link wraps __cxa_throw); the
// exception then goes on exactly as it would have.
extern "C" {
[[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));

// The log line is written before the real throw starts unwinding, so the backtrace still holds the
// throwing code's callers.
[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  LogFirstProgramException();
  __real___cxa_throw(object, type, destroy);
}
}
