#include <clocale>

#include "platform/command_text.h"
#include "services/command_line_args.h"
#include "services/diagnostic_log.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");

  CommandLineArgs commandLine;
  commandLine.Parse(platform::WideCommandTextFromArgv(argc, argv));
  LogEvent("app.start", "lang=%s cmdline=%d", "-", commandLine.tokenCount());
  return 0;
}
