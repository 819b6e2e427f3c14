#include "shell/app/window_module_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "shell/app/program_module.h"
#include "shell/app/window_module_entry.h"

namespace {

// The exit code of a start whose window module cannot be run.
constexpr int kModuleFailureExitCode = 1;

int ReportModuleFailure(const std::filesystem::path& module, const std::string& cause) {
  const std::string shown = module.empty() ? std::string(kWindowModuleFileName) : module.string();
  std::fprintf(stderr, "Cannot load the window module %s: %s\n", shown.c_str(), cause.c_str());
  std::fflush(stderr);
  return kModuleFailureExitCode;
}

}  // namespace

int RunWindowModule(const std::filesystem::path& module, int argc, char** argv) {
  if (module.empty()) return ReportModuleFailure(module, "the program's folder is unknown");
  // Bound lazily, as a program's own libraries are; never closed, since the module's threads
  // and exit handlers run until the process ends.
  void* library = ::dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return ReportModuleFailure(module, DynamicLoaderError(module));
  const auto entry =
      reinterpret_cast<decltype(&TambletWindowMain)>(::dlsym(library, kWindowModuleEntryName));
  if (entry == nullptr) return ReportModuleFailure(module, DynamicLoaderError(module));
  return entry(argc, argv);
}
