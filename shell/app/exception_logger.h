// The exception log lines of the shell: "ui.throw" for the first exception that the program's
// own code throws, and "ui.exception" for an exception that reaches a window's event handler.
//
// For the window: call LogUiException from the toolkit's last chance, wxApp's
// OnExceptionInMainLoop (and HandleEvent where an event is known), filling UiExceptionInfo
// from the event being dispatched (zeros and empty texts when there is none), then let the
// toolkit's default handling go on.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Starts the "ui.throw" line: from now on the first C++ exception thrown by code linked into
// the program is logged, once per process, without changing its course. Once per process.
void InstallExceptionLogger();

// The frames of "ui.throw": "+%X " with the offset of an address that lies less than 64 MiB
// above the base of the image that holds the program's code (the executable, or the window
// module on the window's roads), "[%p] " for any other address, joined in frame order.
std::string FormatThrowFrames(std::uintptr_t base, std::span<void* const> frames);

// The first-throw hook itself; true when it wrote the line, false after the first time.
bool LogFirstProgramException();

struct UiExceptionInfo {
  std::uint32_t message = 0;   // event type, or 0
  std::uintptr_t wParam = 0;
  std::uintptr_t lParam = 0;
  std::uintptr_t window = 0;   // window handle, or 0 when the window is gone
  int controlId = 0;
  std::string className;       // cut to 127 characters
  std::string title;           // cut to 255 characters
  std::string text;            // the exception's message, cut to 511 characters
};

// The message of the exception being handled (std::exception::what), or empty.
std::string CurrentExceptionText();

// Writes the "ui.exception" line.
void LogUiException(const UiExceptionInfo& info);
