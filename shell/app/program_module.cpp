/*
 * Finds the program's own modules beside the executable, and turns the dynamic loader's last error
 * into a message about one module.
 */
#include "shell/app/program_module.h"

#include <dlfcn.h>

#include "platform/user_folders.h"

std::filesystem::path ModuleBesideProgram(const char* fileName) {
  const std::filesystem::path folder = platform::ExecutableFolder();
  return folder.empty() ? folder : folder / fileName;
}

std::string DynamicLoaderError(const std::filesystem::path& module) {
  const char* error = ::dlerror();
  std::string cause = error != nullptr ? error : "unknown error";
  const std::string prefix = module.string() + ": ";
  // When the loader's message opens with the module's path and ": ", that prefix is dropped,
  // because the caller names the file itself.
  if (cause.starts_with(prefix)) cause.erase(0, prefix.size());
  return cause;
}
