/*
 * Runs one command-line conversion with the stored settings and reports a failure as one
 * standard-error line and exit code 1. RunConverterProgram brackets it with the program start-up
 * and a settings save. The save runs whatever the conversion's outcome.
 */
#include "shell/app/converter_program.h"

#include <cstdio>

#include "services/app_settings.h"
#include "shell/app/picture_converter.h"
#include "shell/app/program_start.h"

namespace {

// The exit code of a conversion that wrote nothing.
constexpr int kConverterFailureExitCode = 1;

}  // namespace

int RunCommandLineConverter(const CommandLineArgs& commandLine) {
  BatchSettings settings = theSettings.Snapshot();
  const ConverterOutcome outcome = ConvertPicture(ReadConverterOptions(commandLine), settings);
  if (outcome.converted) return 0;
  // The flush pushes the error text out before the exit code is returned.
  std::fprintf(stderr, "%s\n", outcome.error.c_str());
  std::fflush(stderr);
  return kConverterFailureExitCode;
}

int RunConverterProgram(int argc, char** argv) {
  const ProgramStart start = StartProgram(argc, argv);
  const int exitCode = RunCommandLineConverter(start.commandLine);
  theSettings.Save();
  return exitCode;
}
