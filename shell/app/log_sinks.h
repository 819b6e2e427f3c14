// The application's sinks for the mail engine's PST log and the EML conversion's log: each
// line goes into the diagnostic log under its channel.
#pragma once

void PstLogSink(const char* channel, const char* line);
void EmlLogSink(const char* channel, const char* line);
