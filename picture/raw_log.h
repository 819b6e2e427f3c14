// The picture decoders' own diagnostic log, "ofd_raw.log" beside the diagnostic log.
#pragma once

// Appends "<local date> <time> <message>" and a line end; paths go in as UTF-8 text. A log
// that cannot be opened (no log folder, a link in its place) loses the line.
void WriteRawLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
