/*
 * Returns dlerror's message for a module with a leading "path: " removed, or "unknown error" when
 * dlerror reports none.
 */
#include "shell/app/dynamic_loader_error.h"

#include <dlfcn.h>

std::string DynamicLoaderError(const std::filesystem::path& module) {
  const char* error = ::dlerror();
  std::string cause = error != nullptr ? error : "unknown error";
  const std::string prefix = module.string() + ": ";
  if (cause.starts_with(prefix)) cause.erase(0, prefix.size());
  return cause;
}
