// The command-line picture converter as the program's road: one conversion between the
// shared start-up and the settings save, with no window and no instance lock.
#pragma once

#include "services/command_line_args.h"

// Converts the picture that "-in" names into the "-out" folder with the settings' effects and
// codec options. Returns the exit code: 0, or 1 after one line on standard error when nothing
// was written.
int RunCommandLineConverter(const CommandLineArgs& commandLine);

// The whole process of a conversion, for main(): start-up, RunCommandLineConverter, the
// settings save. Returns the exit code.
int RunConverterProgram(int argc, char** argv);
