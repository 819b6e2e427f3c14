// The start-up every road of the program shares before it chooses one: the process's objects
// and locale, the crash hooks, the command line, the settings, the first-throw logger, the
// "app.start" line, the mail engine's and EML conversion's log sinks, and the removal of the
// work folders that runs which no longer run left behind.
#pragma once

#include <string>

#include "services/command_line_args.h"

struct ProgramStart {
  std::wstring commandText;     // the Windows-style command text rebuilt from argv
  CommandLineArgs commandLine;  // the option map over it
};

// Runs once per process, first on the main thread, with main()'s arguments.
ProgramStart StartProgram(int argc, char** argv);
