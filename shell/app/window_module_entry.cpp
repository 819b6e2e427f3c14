/*
 * Exports the module's entry point, which runs the one application object.
 */
#include "shell/app/window_module_entry.h"

#include "shell/app/quorvale_app.h"

extern "C" [[gnu::visibility("default")]] int TambletWindowMain(int argc, char** argv) {
  return theApp.Run(argc, argv);
}
