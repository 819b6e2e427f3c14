// The mail engine's last-error text: one UTF-8 text per thread, read by the caller after an
// engine operation failed.
#pragma once

#include <string>

// Makes `text` the calling thread's last-error text; a text that is not empty is also
// written to the PST log under the tag "error".
void SetLastEngineError(std::string text);
// The calling thread's last-error text; valid until the thread sets another or ends.
const char* GetLastEngineError();
