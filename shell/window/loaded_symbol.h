// An entry point of a library already loaded into the process (the toolkit, the web engine),
// found by name at run time because its development headers are not installed.
#pragma once

#include <dlfcn.h>

template <typename Function>
Function LoadedSymbol(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}
