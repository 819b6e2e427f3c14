/*
 * Each sink passes its channel and line straight to WriteLogLine.
 */
#include "shell/app/log_sinks.h"

#include "services/diagnostic_log.h"

void PstLogSink(const char* channel, const char* line) { WriteLogLine(channel, line); }

void EmlLogSink(const char* channel, const char* line) { WriteLogLine(channel, line); }
