#include <clocale>

#include "mail/log/eml_log.h"
#include "mail/log/pst_log.h"
#include "platform/command_text.h"
#include "platform/text.h"
#include "services/app_settings.h"
#include "services/command_line_args.h"
#include "services/crash_capture.h"
#include "services/diagnostic_log.h"
#include "shell/app/log_sinks.h"
#include "shell/app/process_objects.h"

int main(int argc, char** argv) {
  CreateProcessObjects();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  InstallCrashHandlers();

  CommandLineArgs commandLine;
  commandLine.Parse(platform::WideCommandTextFromArgv(argc, argv));
  theSettings.Load();
  const std::string language = platform::WideToUtf8(theSettings.locale);
  LogEvent("app.start", "lang=%s cmdline=%d", language.empty() ? "-" : language.c_str(),
           commandLine.tokenCount());
  SetPstLogCallback(PstLogSink);
  SetEmlLogCallback(EmlLogSink);

  theSettings.Save();
  return 0;
}
