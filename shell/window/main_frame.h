// The main window: its controls, menu, layout, worker reports, the opening of mailboxes
// and the order in which it shuts down.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "imagekit/image.h"
#include "picture/batch/convert_list.h"
#include "picture/size_rules.h"
#include "platform/termination_signals.h"
#include "shell/app/path_pipe_server.h"
#include "shell/picture_pages/dib_static.h"
#include "shell/window/archive_opener.h"
#include "shell/window/convert_list_thread.h"
#include "shell/window/dialog_settings.h"
#include "shell/window/folder_scanner.h"
#include "shell/window/help_menu_commands.h"
#include "shell/window/preview_host.h"
#include "shell/window/message_preview_requests.h"
#include "shell/window/modal_box_opening.h"
#include "shell/window/modal_dialog_closer.h"
#include "shell/window/window_keys.h"

class AttachmentExportPanel;
class CDIBStatic;
class CPageConvert;
class CPageEffects;
class CPageResize;
class CPageRoate;
class CPageTools;
class CThumbsListCtrl;
class CWaitDlg;
class FocusRing;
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
  // Makes the message preview's host; empty for the web engine's module beside the program.
  PreviewHostFactory previewFactory;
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
  // Draws the preview's page again: the web view does not always draw it by itself after
  // an open or a relabelling of the window around it.
  void RepaintPreview();
  // The preview's host; made with the window, its view once the window is shown. Until the
  // view has shown its first page, and while the first message page loads, a note that the
  // preview is loading holds the view's place.
  PreviewHost& previewHost() { return *previewHost_; }
  const MessagePreviewRequests& previewRequests() const { return *previewRequests_; }
  HelpMenuCommands& helpCommands() { return *helpCommands_; }

  // Texts and saved values.
  void ApplyLanguage();
  void LoadDialogSettings();
  void SaveDialogSettings();

  // Export commands.
  void OnStart();
  void OnChooseDestination();

  // The picture option pages, created hidden, and their helpers.
  CPageResize& resizePage() { return *resizePage_; }
  CPageConvert& convertPage() { return *convertPage_; }
  CPageRoate& rotatePage() { return *rotatePage_; }
  CPageEffects& effectsPage() { return *effectsPage_; }
  CPageTools& toolsPage() { return *toolsPage_; }
  // The size of the picture the preview control holds; 1280 x 1024 when it holds none.
  std::uint32_t GetReferenceWidth() const;
  std::uint32_t GetReferenceHeight() const;
  // The resize page's width and height, a percent turned into pixels of the preview's
  // picture (1280 x 1024 without one); the page's data exchange runs first.
  std::uint32_t GetTargetWidth();
  std::uint32_t GetTargetHeight();
  // Picture roads: the transform of a decoded picture by the settings and the resize page's
  // switches, the preview command for the current picture, the output format and name.
  void TransformImage(CxImage& image);
  void OnPreview();
  ImageFormat GetOutputImageType(const std::filesystem::path& source) const;
  std::filesystem::path BuildOutputPath(const std::filesystem::path& source) const;
  void SetCurrentPicture(std::filesystem::path path) { currentPicture_ = std::move(path); }
  // Hands the current picture to the window's preview control, which has no window of its own.
  void ReloadPreviewPicture();
  // The picture batch: converts the list on a thread; false while one runs.
  bool StartConvertList(std::vector<std::filesystem::path> sources);
  bool IsConvertingList() const { return convertList_.Running(); }

 private:
  void CreateControls();
  void CreateMenu();
  void BindCommands();
  void BindWorkerReports();
  void LayoutControls();
  // The status line's text; the line is placed again when the text needs more room, or when
  // it is cleared.
  void ShowStatusLine(const wxString& text);
  void OnSize(wxSizeEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void ApplyTabOrder();
  void MoveInList(WindowKey key);
  // Opens the menu whose title marks letter as its mnemonic; false when none does.
  bool OpenMenuWithMnemonic(wchar_t letter);
  void FitToScreen();
  wxSize ContentMinimumSize() const;
  void ScrollIntoView(wxWindow* focused);
  // A wheel turned over a drop-down list scrolls the page instead of changing the choice.
  void ScrollPageByWheel(const wxMouseEvent& event);
  void OpenHeldPath();
  // The end of an open: the opened archive takes the place of the panel's, or the box says why
  // the open failed and the window stays as it was.
  void FinishOpen(bool opened, const std::string& errorText);
  // The status line during an export: its count, then the mailbox that waits for its end.
  wxString ExportStatusText() const;
  void WatchTerminationSignals();
  void OnClose(wxCloseEvent& event);
  // Makes the preview's web view after the content's first paint, then stops listening.
  void OnFirstContentPaint(wxPaintEvent& event);
  void StopWorkers();

  void OnAddFiles();
  void OnDeselectAll();
  void SelectAllRows();
  void OnViewMode(int commandId);
  void OnAbout();
  void OnOptions();
  void OnHelpContents();
  void OnArchiveOpened(wxThreadEvent& event);
  // The panel fills its tree; a damaged header is said on the status line.
  void OnArchiveLoaded();
  // The status line's notice of the open mailbox: its damaged header and the messages that
  // could not be read.
  void SetMailboxNotice(int64_t unreadable);
  void OnFolderCountEnded(int64_t unreadable);
  void OnDropFiles(const wxArrayString& files);
  void AddScannedFile(const std::filesystem::path& path);
  void FinishFolderScan();
  void StartPipeServer();
  void SetOpenControlsEnabled(bool enable);
  void CreatePreview();
  void OnMessagePreviewReady(wxThreadEvent& event);
  // The note that the preview is loading, over the view until it shows the page asked for.
  void ShowPreviewLoadingNote();
  void OnPreviewPageShown(bool blank);
  void BindExportCommands();
  void OnExportProgress(wxThreadEvent& event);
  void WarnBox(const wchar_t* key);
  void InfoBox(const wxString& text);
  void LocalizeMenu();
  void LocalizeControls();
  void CreatePicturePages();
  void LocalizePicturePages();
  void LoadPicturePageValues();
  void StorePicturePageValues();
  std::wstring OutputFormatText() const;
  picture::BatchPictureSettings GatherPictureSettings() const;
  // The resize page's switches, which the picture roads apply.
  picture::ResizeFlags ResizeFlagsOfPage() const;
  picture::OutputNameOptions GatherOutputNames() const;
  void EndConvertList();

  MainFrameOptions options_;
  wxScrolledWindow* scroller_ = nullptr;
  std::unique_ptr<HelpMenuCommands> helpCommands_;
  wxPanel* content_ = nullptr;
  CThumbsListCtrl* list_ = nullptr;
  wxGauge* progress_ = nullptr;
  wxTimer marqueeTimer_;
  std::unique_ptr<AttachmentExportPanel> panel_;
  std::unique_ptr<FocusRing> focusRing_;
  // After the panel: previews stop before the panel's archive goes.
  std::unique_ptr<PreviewHost> previewHost_;
  // Holds the preview's place while the web engine starts, until the web view is made (which
  // then draws the note itself until its first page) or could not be made.
  wxWindow* previewLoading_ = nullptr;
  bool previewMessageShown_ = false;
  std::unique_ptr<MessagePreviewRequests> previewRequests_;
  bool previewCreationTried_ = false;
  bool previewWarningShown_ = false;
  DialogValues dialogValues_;
  // The picture preview: constructed, never attached to a window.
  std::unique_ptr<CDIBStatic> picturePreview_;
  std::filesystem::path currentPicture_;
  CPageResize* resizePage_ = nullptr;
  CPageConvert* convertPage_ = nullptr;
  CPageRoate* rotatePage_ = nullptr;
  CPageEffects* effectsPage_ = nullptr;
  CPageTools* toolsPage_ = nullptr;
  // The archive a mailbox is opened into beside the panel's; before the opener, which
  // waits for its open thread when it goes.
  std::unique_ptr<PstArchive> openingArchive_;
  ArchiveOpener opener_;
  FolderScanner scanner_;
  CWaitDlg* waitDialog_ = nullptr;
  bool scanning_ = false;
  bool scanOpenedMailbox_ = false;
  PathPipeServer pipeServer_;
  std::optional<std::filesystem::path> heldPath_;
  std::pair<int, int> exportProgress_{0, 0};  // the running export's last done and total
  ModalBoxOpening modalBoxOpening_;
  std::optional<ModalDialogCloser> modalDialogs_;  // while termination signals are watched
  platform::TerminationSignalWatcher signalWatcher_;
  bool shuttingDown_ = false;
  bool statusWidened_ = false;  // the status line took room from the destination field
  // What the status line says of the open mailbox when it says nothing else.
  wxString mailboxNotice_;
  int64_t noticedUnreadable_ = 0;
  ConvertListThread convertList_;
};
