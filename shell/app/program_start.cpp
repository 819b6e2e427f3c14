/*
 * Runs the start-up that every start shares, in an order that matters. Process objects come first
 * so logging works, then locale and crash hooks, then the command line and settings. After those
 * come the start line and the mail log sinks, and last the removal of work folders left by earlier
 * runs.
 */
#include "shell/app/program_start.h"

#include <clocale>

#include "mail/log/eml_log.h"
#include "mail/helpers/work_folder.h"
#include "mail/log/pst_log.h"
#include "picture/picture_work_folder.h"
#include "platform/command_text.h"
#include "platform/text.h"
#include "services/app_settings.h"
#include "services/crash_capture.h"
#include "services/diagnostic_log.h"
#include "shell/app/exception_logger.h"
#include "shell/app/log_sinks.h"
#include "shell/app/process_objects.h"

ProgramStart StartProgram(int argc, char** argv) {
  CreateProcessObjects();
  std::setlocale(LC_ALL, "");
  // Numbers are formatted and parsed with a point as the decimal separator, whatever the user's
  // locale says.
  std::setlocale(LC_NUMERIC, "C");
  InstallCrashHandlers();
  ProgramStart start;
  start.commandText = platform::WideCommandTextFromArgv(argc, argv);
  start.commandLine.Parse(start.commandText);
  theSettings.Load();
  InstallExceptionLogger();
  const std::string language = theSettings.Read(
      [](const BatchSettings& settings) { return platform::WideToUtf8(settings.locale); });
  LogEvent("app.start", "lang=%s cmdline=%d", language.empty() ? "-" : language.c_str(),
           start.commandLine.tokenCount());
  SetPstLogCallback(PstLogSink);
  SetEmlLogCallback(EmlLogSink);
  // Runs killed before left their work folders behind.
  RemoveWorkFoldersOfEndedProcesses();
  picture::RemovePictureWorkFoldersOfEndedProcesses();
  return start;
}
