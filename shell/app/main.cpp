#include <string_view>
#include <vector>

#include "shell/app/converter_program.h"
#include "shell/app/program_module.h"
#include "shell/app/start_dispatch.h"
#include "shell/app/window_module_loader.h"

// A conversion runs here without the window's libraries; every other start runs in the
// window module.
int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (DecideStart(arguments).runConverter) return RunConverterProgram(argc, argv);
  return RunWindowModule(ModuleBesideProgram(kWindowModuleFileName), argc, argv);
}
