/*
 * Sets the locale and the crash hooks, parses and logs the command line, and returns 0 without
 * opening any window.
 */
#include <clocale>
#include <string>

#include "platform/text.h"
#include "services/command_line_args.h"
#include "services/crash_capture.h"
#include "services/diagnostic_log.h"

namespace {

// The command text after the program's name: the arguments joined by blanks.
std::wstring CommandTextOf(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    // Arguments are joined with single blanks and no quotes: argv {prog, "a", "b c"} gives the
    // text "a b c".
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return platform::Utf8ToWide(text);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  InstallCrashHandlers();

  CommandLineArgs commandLine;
  commandLine.Parse(CommandTextOf(argc, argv));
  LogEvent("app.start", "lang=%s cmdline=%d", "-", commandLine.tokenCount());
  return 0;
}
