// The EML side's log hook: lines go to the installed sink under the channel "quillfen".
#pragma once

#include "services/log_sink.h"

// Installs the hook; null switches the log off. Called once at start-up, before any worker
// thread exists.
void SetEmlLogCallback(LogSink sink);

// Formats a line printf-style (UTF-8) and hands it to the hook, cut to at most 1022 bytes
// without splitting a character. Does nothing without a hook or with a null format.
void EmlLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
