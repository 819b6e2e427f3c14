// The Help menu's outside roads: the update check, the problem report and the crash offer,
// the support mail and the web links. Network work runs on a worker; its answer comes back to
// the window's thread.
#pragma once

#include <functional>
#include <string>

#include "shell/window/background_task.h"

class wxFrame;
class wxMenuBar;

// Where the Help menu talks to; tests point them at a loopback server.
struct HelpEndpoints {
  std::string reportUrl;             // empty: the built-in report server
  std::wstring updateUrlOverride;    // empty: the language's APP_UPDATE_URL
};

class HelpMenuCommands {
 public:
  HelpMenuCommands(wxFrame& frame, HelpEndpoints endpoints);
  ~HelpMenuCommands();
  HelpMenuCommands(const HelpMenuCommands&) = delete;
  HelpMenuCommands& operator=(const HelpMenuCommands&) = delete;

  // Binds the Help commands and F1 on the frame.
  void BindCommands();
  // Puts "Check new version" into the Help menu and the report-a-bug text on its item.
  void LocalizeHelpMenu(wxMenuBar& bar, bool helpIsSubmenu);
  // After start-up: posts the crash offer when an earlier run left a crash dump.
  void OfferCrashReportIfDumps();
  // The posted crash offer: logged, then the report dialog in its after-crash form.
  void OnCrashReportOffer();
  // When the window closes: a running check or upload is abandoned and waited for.
  void Stop();

  void OnCheckUpdates();
  void ShowReportBugDialog(bool afterCrash);
  void OnSupportMail();
  void OnNewsletter();
  void OnProducts();
  void OnSupport();

  bool Busy() const { return task_.Running(); }

 private:
  void ShowUpdateAnswer(const std::wstring& version, const std::string& error);
  void FinishReport(bool sent, const std::string& error, bool afterCrash);
  // Starts job with the busy cursor; while another command runs, says so instead.
  void RunBusy(std::function<void(const std::atomic<bool>& cancel)> job);
  bool AnswerIfBusy();
  void EndBusy();

  wxFrame& frame_;
  HelpEndpoints endpoints_;
  BackgroundTask task_;
  bool busyCursor_ = false;
};
