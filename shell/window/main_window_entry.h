// The seam between start-up and the window: the first instance hands over what the command
// line asked for and runs the main window until it closes.
#pragma once

#include <string>

struct MainWindowStart {
  // A mailbox or folder path named on the command line; empty when none.
  std::wstring pathToOpen;
  // The converter's usage text, shown in a message box once the toolkit runs; empty when
  // the command line did not ask for it.
  std::wstring usageText;
};

// Starts the toolkit, runs the main window and returns when it has closed; the result is the
// process's exit code.
int RunMainWindow(int argc, char** argv, const MainWindowStart& start);
