/*
 * Keeps one last-error text per thread; each set replaces it, and a text that is not empty also
 * goes to the PST log.
 */
#include "mail/log/engine_error.h"

#include <utility>

#include "mail/log/pst_log.h"

namespace {
thread_local std::string lastEngineError;
}  // namespace

void SetLastEngineError(std::string text) {
  lastEngineError = std::move(text);
  if (!lastEngineError.empty()) PstLog("error", lastEngineError.c_str());
}

const char* GetLastEngineError() { return lastEngineError.c_str(); }
