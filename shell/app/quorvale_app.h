// The application object: start-up, then one of three roads (the picture converter, the
// hand-off of a second start, or the first copy's main window), and the settings save that
// ends every road.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "services/command_line_args.h"
#include "shell/app/instance_lock.h"
#include "shell/update/update_check.h"

class CQuorvaleApp {
 public:
  // The whole process for the window module's entry point: InitInstance, then ExitInstance.
  // Returns the exit code.
  int Run(int argc, char** argv);

  // Opens the help pages beside the executable; failures are silent.
  void WinHelp();

  const CommandLineArgs& commandLine() const { return commandLine_; }

 private:
  // Start-up and the chosen road; the exit code is left in exitCode_.
  void InitInstance(int argc, char** argv);
  // Saves the settings; runs after every road.
  void ExitInstance();
  // The output path of the converter for the cleaned input path.
  std::wstring BuildConverterOutputPath(const std::wstring& input) const;
  // The background update check is started here when theSettings.disableUpdates is 0; it
  // comes with its own thread and starts nothing yet.
  void StartUpdateCheck();

  std::optional<InstanceLock> instanceMutex_;
  CommandLineArgs commandLine_;
  std::unique_ptr<update_check::UpdateCheckThread> updateThread_;
  int exitCode_ = 0;
};

// The one application object, built before main.
extern CQuorvaleApp theApp;
