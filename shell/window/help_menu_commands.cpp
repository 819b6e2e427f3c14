/*
 * Binds the Help menu's commands on the frame and runs the slow ones, the update check and the bug
 * report, as a single background task. RunBusy refuses a second task while one runs and shows a
 * busy cursor. The task never touches the UI itself: it hands its result to the frame with
 * CallAfter, and the handler there ends the busy cursor before showing any box. The destructor
 * cancels and waits for the task.
 */
#include "shell/window/help_menu_commands.h"

#include <ctime>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "platform/text.h"
#include "services/app_settings.h"
#include "services/crash_dump_files.h"
#include "services/diagnostic_log.h"
#include "services/locale_manager.h"
#include "services/report/bug_report.h"
#include "services/safe_format.h"
#include "shell/app/help_file.h"
#include "shell/links/help_links.h"
#include "shell/update/http_text.h"
#include "shell/update/update_addresses.h"
#include "shell/update/update_check.h"
#include "shell/window/language_text.h"
#include "shell/window/report_bug_dialog.h"
#include "shell/window/system_opener.h"
#include "shell/window/update_dialog.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;

namespace {


// Taken from one settings snapshot, so every field comes from the same state.
help_links::LinkContext CurrentLinkContext() {
  const BatchSettings settings = theSettings.Snapshot();
  help_links::LinkContext context;
  context.installerLanguage = settings.GetInstallerLanguageCode();
  context.partnerCode = settings.partnerCode;
  context.partnerCampaignInfo = settings.partnerCompaignInfo;
  context.programShort = settings.programShort;
  context.themeName = settings.themeName;
  context.disableAI = settings.disableAI != 0;
  context.appName = Text(L"APP_NAME");
  return context;
}

// The query always follows a "?" added here, so the address is taken to carry no query of its own.
void OpenWebLink(const std::wstring& address, std::wstring_view action) {
  const std::wstring link =
      address + L"?" + help_links::BuildLinkQuery(CurrentLinkContext(), action);
  OpenOutsideLink(platform::WideToUtf8(link));
}

// Seconds since the epoch, stored as the time of the last update check.
std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

HelpMenuCommands::HelpMenuCommands(wxFrame& frame, HelpEndpoints endpoints)
    : frame_(frame), endpoints_(std::move(endpoints)) {}

HelpMenuCommands::~HelpMenuCommands() { task_.CancelAndWait(); }

void HelpMenuCommands::BindCommands() {
  // Every handler is bound on the frame under the menu item id derived from the command id.
  const auto onMenu = [this](int id, std::function<void()> handler) {
    frame_.Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, ids::MenuItemId(id));
  };
  onMenu(ids::kSendFeedback, [this] { OnSupportMail(); });
  onMenu(ids::kSendLog, [this] { ShowReportBugDialog(false); });
  onMenu(ids::kCheckUpdates, [this] { OnCheckUpdates(); });
  onMenu(ids::kNewsletter, [this] { OnNewsletter(); });
  onMenu(ids::kProducts, [this] { OnProducts(); });
  onMenu(ids::kSupport, [this] { OnSupport(); });
}

// Help is taken to be the last menu on the bar; returns at once when the bar is empty.
void HelpMenuCommands::LocalizeHelpMenu(wxMenuBar& bar, bool helpIsSubmenu) {
  if (bar.GetMenuCount() == 0) return;
  const int itemId = ids::MenuItemId(ids::kCheckUpdates);
  const wxString text = Text(L"CHECK_NEW_VER");
  if (helpIsSubmenu) {
    const std::size_t helpIndex = bar.GetMenuCount() - 1;
    wxMenu* help = bar.GetMenu(helpIndex);
    if (help->FindItem(itemId) == nullptr) {
      const std::size_t count = help->GetMenuItemCount();
      // Goes in above the last two items: with 5 items at position 3; with fewer than 2, at the
      // end. The FindItem check keeps repeated calls from adding it twice.
      help->Insert(count >= 2 ? count - 2 : count, itemId, text);
    }
    // A popup before Help that holds only a separator is dropped.
    if (helpIndex >= 1) {
      wxMenu* before = bar.GetMenu(helpIndex - 1);
      if (before->GetMenuItemCount() == 1 && before->FindItemByPosition(0)->IsSeparator()) {
        // Remove hands back the menu without freeing it, so it is deleted here.
        delete bar.Remove(helpIndex - 1);
      }
    }
  }
  // F1 opens the help pages as Contents does.
  if (wxMenuItem* contents = bar.FindItem(ids::MenuItemId(ids::kHelpContents))) {
    contents->SetItemLabel(Text(L"MENU_HELP_CONTACTS") + L"\tF1");
  }
  if (wxMenuItem* feedback = bar.FindItem(ids::MenuItemId(ids::kSendFeedback))) {
    feedback->SetItemLabel(help_links::ReportBugMenuText(
        [](std::wstring_view key) { return Text(key); }));
  }
}

bool HelpMenuCommands::AnswerIfBusy() {
  if (!task_.Running()) return false;
  wxMessageBox(GetTextOr(L"HELP_COMMAND_BUSY",
                         L"The previous command is still running. Please try again when it ends."),
               Text(L"APP_NAME"), wxOK | wxICON_INFORMATION, &frame_);
  return true;
}

void HelpMenuCommands::RunBusy(std::function<void(const std::atomic<bool>& cancel)> job) {
  // The busy cursor is set only when a task really started, so EndBusy never ends a cursor that
  // was not begun.
  if (AnswerIfBusy() || !task_.Start(std::move(job))) return;
  wxBeginBusyCursor();
  busyCursor_ = true;
}

void HelpMenuCommands::EndBusy() {
  if (!busyCursor_) return;
  busyCursor_ = false;
  wxEndBusyCursor();
}

void HelpMenuCommands::Stop() {
  task_.CancelAndWait();
  EndBusy();
}

void HelpMenuCommands::OnCheckUpdates() {
  const std::wstring url = endpoints_.updateUrlOverride.empty() ? update_check::CurrentUpdateUrl()
                                                                 : endpoints_.updateUrlOverride;
  RunBusy([this, url](const std::atomic<bool>& cancel) {
    std::string error;
    const std::wstring version = update_check::CutVersionText(
        update_check::HttpGetText(platform::WideToUtf8(url), &cancel, &error));
    // A cancelled check posts nothing, so no box appears after Stop or the destructor.
    if (cancel) return;
    frame_.CallAfter([this, version, error] { ShowUpdateAnswer(version, error); });
  });
}

void HelpMenuCommands::ShowUpdateAnswer(const std::wstring& version, const std::string& error) {
  EndBusy();
  // It counts as failed only when no version came back and an error was given; a version read
  // despite an error goes on.
  if (version.empty() && !error.empty()) {
    LogEvent("update.check", "failed: %s", error.c_str());
    const std::wstring format = GetTextOr(L"UPDATE_CHECK_FAILED", L"Could not check for updates (%s)");
    wxMessageBox(services::SafeFormat(format, {platform::Utf8ToWide(error)}), Text(L"APP_NAME"),
                 wxOK | wxICON_WARNING, &frame_);
    return;
  }
  if (!version.empty()) {
    // The time of the last check is saved only when a version was read.
    theSettings.UpdateAndSave([](BatchSettings& s) { s.lastUpdate = Now(); });
  }
  if (!update_check::OffersUpdate(version, Text(L"APP_VER"))) {
    wxMessageBox(Text(L"NOUPDATES"), Text(L"APP_NAME"), wxOK, &frame_);
    return;
  }
  CDlgUpdate dialog(version, &frame_);
  if (dialog.ShowModal() == wxID_OK) {
    OpenOutsideLink(platform::WideToUtf8(update_check::CurrentDownloadUrl()));
  }
}

void HelpMenuCommands::ShowReportBugDialog(bool afterCrash) {
  if (AnswerIfBusy()) return;
  // The dumps are listed before the dialog, which needs to know whether any exist.
  const std::vector<std::filesystem::path> dumps = ListCrashDumps();
  CReportBugDlg dialog(&frame_, afterCrash, !dumps.empty());
  if (dialog.ShowModal() != wxID_OK) {
    // When the dialog after a crash is declined, the dumps are deleted.
    if (afterCrash && !dumps.empty()) DeleteCrashDumps();
    return;
  }
  report::ReportContent content;
  content.includeDiagnostics = dialog.IncludeDiagnostics();
  // Dumps go out only when the user includes diagnostics.
  if (content.includeDiagnostics) content.dumps = dumps;
  content.note = dialog.Note();
  content.email = dialog.Email();
  content.logFile = GetLogFilePath();
  const std::string url = endpoints_.reportUrl.empty() ? report::kReportUrl : endpoints_.reportUrl;
  RunBusy([this, content, url, afterCrash](const std::atomic<bool>& cancel) {
    std::string error;
    const bool sent = report::SendBugReport(content, error, url, &cancel);
    if (cancel) return;
    // The result goes back to the UI thread; the afterCrash flag is passed along but FinishReport
    // does not read it.
    frame_.CallAfter([this, sent, error, afterCrash] { FinishReport(sent, error, afterCrash); });
  });
}

void HelpMenuCommands::FinishReport(bool sent, const std::string& error, bool) {
  EndBusy();
  if (sent) {
    // Dumps are deleted only after a successful send, so a failed send keeps them.
    DeleteCrashDumps();
    wxMessageBox(GetTextOr(L"REPORTBUG_THANKS", L"Thank you! The report has been sent."),
                 Text(L"APP_NAME"), wxOK | wxICON_INFORMATION, &frame_);
    return;
  }
  // The first %s takes the error and the second the log file path, in the order SafeFormat is
  // given below.
  const std::wstring fallback = L"Could not send the report (%s).\n\nYou can attach this file to "
                                L"an email to " + Text(L"SUPPORT_EMAIL") + L" manually:\n%s";
  const std::wstring format = GetTextOr(L"REPORTBUG_FAILED", fallback);
  wxMessageBox(services::SafeFormat(format, {platform::Utf8ToWide(error),
                                             GetLogFilePath().wstring()}),
               Text(L"APP_NAME"), wxOK | wxICON_WARNING, &frame_);
}

void HelpMenuCommands::OfferCrashReportIfDumps() {
  if (!HasCrashDump()) return;
  // Deferred until the frame's event loop runs, so the dialog does not appear during start-up.
  frame_.CallAfter([this] { OnCrashReportOffer(); });
}

void HelpMenuCommands::OnCrashReportOffer() {
  WriteLogLine("crash.offer", "prev session ended with a dump");
  ShowReportBugDialog(true);
}

void HelpMenuCommands::OnSupportMail() {
  OpenOutsideLink(platform::WideToUtf8(
      help_links::SupportMailLink(Text(L"SUPPORT_EMAIL"), Text(L"APP_NAME"))));
}

void HelpMenuCommands::OnNewsletter() {
  OpenWebLink(std::wstring(help_links::kMainSiteUrl) +
                  help_links::SitePathOr(Text(L"KESTRELVAN_NEWSLETTER_URL"), L"/subscribe.html"),
              L"kestrelvan_subscribe_newsletter");
}

void HelpMenuCommands::OnProducts() {
  OpenWebLink(help_links::LocalizeSiteUrl(help_links::kMainSiteUrl, Text(L"APP_LANGUAGE")),
              L"kestrelvan_products");
}

void HelpMenuCommands::OnSupport() {
  const std::wstring page =
      std::wstring(help_links::kMainSiteUrl) + help_links::SitePathOr(Text(L"SUPPORT_URL"), L"/support.html");
  // The support page comes from the language text, or its default path, and is then adjusted for
  // the program's language.
  OpenWebLink(help_links::SupportPageForLanguage(page, Text(L"APP_LANGUAGE")), L"kestrelvan_support");
}
