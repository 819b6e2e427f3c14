/*
 * Runs the application object. Run calls InitInstance, which does the shared start-up and picks
 * one road, then ExitInstance, which stops any update thread and saves the settings. The converter
 * road returns before any instance lock exists. A second copy hands its command text to the
 * running copy and exits. The first copy starts the update check and runs the main window. The
 * chosen road's exit code is kept in exitCode_.
 */
#include "shell/app/quorvale_app.h"

#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/user_folders.h"
#include "services/app_settings.h"
#include "services/diagnostic_log.h"
#include "shell/app/converter_options.h"
#include "shell/app/converter_program.h"
#include "shell/app/help_file.h"
#include "shell/app/path_pipe_client.h"
#include "shell/app/path_pipe_message.h"
#include "shell/app/program_start.h"
#include "shell/app/start_dispatch.h"
#include "shell/app/usage_text.h"
#include "shell/update/background_update_check.h"
#include "shell/update/update_addresses.h"
#include "shell/window/main_window_entry.h"

CQuorvaleApp theApp;

namespace {

// Prefers the running executable's real file name, then the file name of argv[0], and gives an
// empty name when argv[0] is null.
std::wstring ExecutableFileName(const char* argv0) {
  const std::filesystem::path exe = platform::ExecutablePath();
  if (!exe.empty()) return platform::Utf8ToWide(exe.filename().string());
  return platform::Utf8ToWide(argv0 == nullptr ? "" : FileNameOfPath(argv0));
}

// The usage text with plain line ends, for a terminal.
void PrintUsage(std::FILE* stream, const std::string& usage) {
  for (const char c : usage) {
    // Carriage returns are dropped so the "\r\n" line ends become "\n"; a final newline is added
    // because the text's last line has none.
    if (c != '\r') std::fputc(c, stream);
  }
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

int CQuorvaleApp::Run(int argc, char** argv) {
  InitInstance(argc, argv);
  ExitInstance();
  return exitCode_;
}

void CQuorvaleApp::InitInstance(int argc, char** argv) {
  ProgramStart start = StartProgram(argc, argv);
  commandLine_ = std::move(start.commandLine);
  const std::wstring& commandText = start.commandText;
  // Skips the program name: for argc 3 this holds argv[1] and argv[2], and for argc 0 it is empty.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  const StartDecision decision = DecideStart(arguments);
  if (decision.runConverter) {
    exitCode_ = RunCommandLineConverter(commandLine_);
    return;
  }
  const std::string usage =
      decision.showUsage ? platform::WideToUtf8(ConverterUsageText(ExecutableFileName(argc > 0 ? argv[0] : nullptr)))
                         : std::string();

  instanceMutex_.emplace();
  // The lock's state right after construction tells whether this start is a second copy.
  if (instanceMutex_->state() == InstanceLock::State::kSecond) {
    if (decision.showUsage) PrintUsage(stdout, usage);
    LogEvent("app.handover", "%s", HandOverLogText(HandPathToRunningCopy(commandText)));
    // A second copy still loads the settings, so the save in ExitInstance writes what was read
    // rather than defaults.
    theSettings.Load();
    exitCode_ = 0;
    return;
  }
  // Without a usable lock file the start runs as the first copy.
  StartUpdateCheck();
  MainWindowStart windowStart;
  windowStart.pathToOpen = QuotedCommandPath(commandText);
  if (decision.showUsage) windowStart.usageText = platform::Utf8ToWide(usage);
  exitCode_ = RunMainWindow(argc, argv, windowStart);
}

void CQuorvaleApp::ExitInstance() {
  if (updateThread_) updateThread_->Stop();
  theSettings.Save();
}

std::wstring CQuorvaleApp::BuildConverterOutputPath(const std::wstring& input) const {
  return ::BuildConverterOutputPath(input, ReadConverterOptions(commandLine_));
}

void CQuorvaleApp::StartUpdateCheck() {
  const bool disabled = theSettings.Read([](const BatchSettings& s) { return s.disableUpdates != 0; });
  if (disabled) return;
  updateThread_ = update_check::StartBackgroundUpdateCheck(
      platform::WideToUtf8(update_check::CurrentUpdateUrl()));
}

void CQuorvaleApp::WinHelp() { OpenHelpFile(); }
