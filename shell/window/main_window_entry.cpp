#include "shell/window/main_window_entry.h"

int RunMainWindow(int, char**, const MainWindowStart&) { return 0; }
