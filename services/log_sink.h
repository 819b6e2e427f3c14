// The callback through which the mail engine and the EML conversion hand their log lines
// to the application.
#pragma once

// Channel and line are UTF-8 and valid only during the call.
using LogSink = void (*)(const char* channel, const char* line);
