#include "shell/window/main_window_entry.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "services/app_settings.h"
#include "services/diagnostic_log.h"
#include "services/locale_manager.h"
#include "shell/app/exception_logger.h"
#include "shell/theme/wx_theme_setup.h"
#include "shell/window/main_frame.h"
#include "shell/window/wx_ui_probe.h"

namespace {

class TambletApp : public wxApp {
 public:
  explicit TambletApp(MainWindowStart start) : start_(std::move(start)) {}

  bool OnInit() override {
    // The toolkit is up: later messages take the default target, which shows them in a box.
    delete wxLog::SetActiveTarget(nullptr);
    if (!start_.usageText.empty()) {
      wxMessageDialog usage(nullptr, start_.usageText,
                            LocaleManager::Instance().GetText(L"APP_NAME"), wxOK);
      usage.ShowModal();
    }
    theme::InstallStartupTheme();
    WxUiProbeSource probe;
    LogUiProbe(probe);
    const std::wstring language =
        theSettings.Read([](const BatchSettings& s) { return s.locale; });
    LocaleManager::Instance().SelectLanguage(language);
    MainFrameOptions options;
    options.pathToOpen = start_.pathToOpen;
    auto* frame = new CQuorvaleDlg(std::move(options));
    SetTopWindow(frame);
    frame->Show();
    return true;
  }

  bool OnExceptionInMainLoop() override {
    UiExceptionInfo info;
    info.text = CurrentExceptionText();
    if (wxWindow* top = GetTopWindow()) {
      info.className = wxString(top->GetClassInfo()->GetClassName()).utf8_string();
      info.title = top->GetLabel().utf8_string();
    }
    LogUiException(info);
    return wxApp::OnExceptionInMainLoop();
  }

 private:
  MainWindowStart start_;
};

}  // namespace

int RunMainWindow(int argc, char** argv, const MainWindowStart& start) {
  wxApp::SetInstance(new TambletApp(start));
  // A toolkit that cannot start (no display) says why on standard error: the default
  // target would show it in a message box, which needs the display that is missing.
  wxLog::SetActiveTarget(new wxLogStderr);
  const int exitCode = wxEntry(argc, argv);
  if (exitCode != 0) LogEvent("ui.start", "window toolkit ended with %d", exitCode);
  return exitCode;
}
