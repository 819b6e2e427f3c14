// Opens the window module that lies beside the executable and runs its entry point, so that
// the window toolkit's libraries are loaded only by starts that need the window.
#pragma once

#include <filesystem>

inline constexpr char kWindowModuleFileName[] = "tamblet_window.so";

// Opens `module` and returns what its entry point returns for main()'s arguments. A module
// that cannot be opened or lacks the entry point leaves one line on standard error naming the
// file and the cause, and returns 1.
int RunWindowModule(const std::filesystem::path& module, int argc, char** argv);
