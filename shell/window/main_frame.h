// The main window: its controls, menu, layout, worker reports, the opening of mailboxes
// and the order in which it shuts down.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "platform/termination_signals.h"
#include "shell/app/path_pipe_server.h"
#include "shell/window/archive_opener.h"
#include "shell/window/dialog_settings.h"
#include "shell/window/folder_scanner.h"
#include "shell/window/help_menu_commands.h"
#include "shell/window/html_preview_host.h"
#include "shell/window/message_preview_requests.h"
#include "shell/window/window_keys.h"

class AttachmentExportPanel;
class CThumbsListCtrl;
class CWaitDlg;
class wxScrolledWindow;
class wxThreadEvent;

struct MainFrameOptions {
  // A mailbox or folder named on the command line; empty when none.
  std::wstring pathToOpen;
  // Hear second starts on the path pipe.
  bool startPipeServer = true;
  // SIGTERM, SIGHUP and SIGINT close the window as File, Exit does.
  bool closeOnTerminationSignals = true;
  // The report server and the update endpoint.
  HelpEndpoints helpEndpoints;
};

class CQuorvaleDlg : public wxFrame {
 public:
  explicit CQuorvaleDlg(MainFrameOptions options);
  ~CQuorvaleDlg() override;

  // Opening mailboxes.
  void OpenArchive(const std::filesystem::path& path);
  void OpenCommandLinePath();
  // A path from the command line or a second start: a folder is scanned, a mailbox opened.
  void RoutePath(const std::filesystem::path& path);
  void StartFolderScan(const std::filesystem::path& folder);
  bool IsOpening() const { return opener_.Opening(); }
  bool IsScanning() const { return scanning_; }
  // The mailbox that waits for the running export to end; empty when none.
  const std::optional<std::filesystem::path>& heldPath() const { return heldPath_; }

  AttachmentExportPanel& panel() { return *panel_; }
  CThumbsListCtrl& list() { return *list_; }
  wxWindow& content() { return *content_; }
  void ShowBusy(bool show, const wxString& text = wxString());

  // Message preview.
  void RequestMessagePreview(const brantic::PstMessageInfo& row);
  void StopMessagePreview();
  void ClearPreviewFolder();
  bool EnsureHtmlPreview();
  void MovePreviewHost(const wxRect& rect);
  HtmlPreviewHost& previewHost() { return *previewHost_; }
  const MessagePreviewRequests& previewRequests() const { return *previewRequests_; }
  HelpMenuCommands& helpCommands() { return *helpCommands_; }

  // Texts and saved values.
  void ApplyLanguage();
  void LoadDialogSettings();
  void SaveDialogSettings();

  // Export commands.
  void OnStart();
  void OnChooseDestination();

 private:
  void CreateControls();
  void CreateMenu();
  void BindCommands();
  void BindWorkerReports();
  void LayoutControls();
  void OnSize(wxSizeEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void ApplyTabOrder();
  void MoveInList(WindowKey key);
  void FitToScreen();
  wxSize ContentMinimumSize() const;
  void OpenHeldPath();
  void WatchTerminationSignals();
  void OnClose(wxCloseEvent& event);
  void StopWorkers();

  void OnAddFiles();
  void OnDeselectAll();
  void SelectAllRows();
  void OnViewMode(int commandId);
  void OnAbout();
  void OnOptions();
  void OnHelpContents();
  void OnArchiveOpened(wxThreadEvent& event);
  void OnDropFiles(const wxArrayString& files);
  void AddScannedFile(const std::filesystem::path& path);
  void FinishFolderScan();
  void StartPipeServer();
  void SetOpenControlsEnabled(bool enable);
  void CreatePreview();
  void OnMessagePreviewReady(wxThreadEvent& event);
  void BindExportCommands();
  void OnExportProgress(wxThreadEvent& event);
  void WarnBox(const wchar_t* key);
  void InfoBox(const wxString& text);
  void LocalizeMenu();
  void LocalizeControls();

  MainFrameOptions options_;
  wxScrolledWindow* scroller_ = nullptr;
  std::unique_ptr<HelpMenuCommands> helpCommands_;
  wxPanel* content_ = nullptr;
  CThumbsListCtrl* list_ = nullptr;
  wxGauge* progress_ = nullptr;
  wxTimer marqueeTimer_;
  std::unique_ptr<AttachmentExportPanel> panel_;
  // After the panel: previews stop before the panel's archive goes.
  std::unique_ptr<HtmlPreviewHost> previewHost_;
  std::unique_ptr<MessagePreviewRequests> previewRequests_;
  bool previewCreationTried_ = false;
  bool previewWarningShown_ = false;
  DialogValues dialogValues_;
  ArchiveOpener opener_;
  FolderScanner scanner_;
  CWaitDlg* waitDialog_ = nullptr;
  bool scanning_ = false;
  bool scanOpenedMailbox_ = false;
  PathPipeServer pipeServer_;
  std::optional<std::filesystem::path> heldPath_;
  platform::TerminationSignalWatcher signalWatcher_;
  bool shuttingDown_ = false;
};
