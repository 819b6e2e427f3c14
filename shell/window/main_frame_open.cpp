// Opening mailboxes: Add File(s), drops, the command line, second starts, folder scans,
// and the open thread's report.
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "mail/archive/mailbox_file_check.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "services/diagnostic_log.h"
#include "services/locale_manager.h"
#include "services/safe_format.h"
#include "shell/window/chooser_title.h"
#include "shell/window/export_panel.h"
#include "shell/window/language_text.h"
#include "shell/window/mailbox_path.h"
#include "shell/window/main_frame.h"
#include "shell/window/message_tile_view.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/wait_dialog.h"
#include "shell/window/window_ids.h"
#include "shell/window/worker_events.h"

namespace ids = window_ids;
namespace fs = std::filesystem;

namespace {

// Mailbox files that folder scans have handed to the window in this process.
int scannedFileCount = 0;

// The record of WM_ARCHIVE_OPENED: the engine's error text of a failed open.
struct ArchiveOpenedRecord {
  std::string errorText;
};

// Hands the files dropped on a window to the main window.
class MailboxDropTarget : public wxFileDropTarget {
 public:
  explicit MailboxDropTarget(std::function<void(const wxArrayString&)> onDrop)
      : onDrop_(std::move(onDrop)) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    onDrop_(files);
    return true;
  }

 private:
  std::function<void(const wxArrayString&)> onDrop_;
};

fs::path PathOf(const wxString& text) { return fs::path(text.utf8_string()); }

}  // namespace

void CQuorvaleDlg::BindWorkerReports() {
  content_->Bind(wxEVT_THREAD, &CQuorvaleDlg::OnArchiveOpened, this, ids::WM_ARCHIVE_OPENED);
  content_->Bind(wxEVT_THREAD, &AttachmentExportPanel::OnFolderCounted, panel_.get(),
                 ids::WM_FOLDER_COUNTED);
  const auto onDrop = [this](const wxArrayString& files) { OnDropFiles(files); };
  content_->SetDropTarget(new MailboxDropTarget(onDrop));
  list_->SetDropTarget(new MailboxDropTarget(onDrop));
  if (list_->tileView() != nullptr) list_->tileView()->SetDropTarget(new MailboxDropTarget(onDrop));
  panel_->tree()->SetDropTarget(new MailboxDropTarget(onDrop));
}

void CQuorvaleDlg::OnAddFiles() {
  // Not the program's own folder: where the open mailbox lies, else the home folder.
  const fs::path folder = OpenDialogFolder(
      panel_->archive().isOpen ? panel_->archive().path : fs::path(), platform::HomeFolder());
  wxFileDialog dialog(this, ChooserTitle(LocaleManager::Instance().GetText(L"PST_OPEN_FILE")), wxString::FromUTF8(folder.string()), wxString(),
                      L"Outlook data files (*.pst;*.ost)|*.pst;*.ost;*.PST;*.OST",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  OpenArchive(PathOf(dialog.GetPath()));
}

void CQuorvaleDlg::OnDropFiles(const wxArrayString& files) {
  if (files.empty()) return;
  const fs::path first = PathOf(files[0]);
  if (IsMailboxPath(first)) OpenArchive(first);
}

void CQuorvaleDlg::SetOpenControlsEnabled(bool enable) {
  for (int id : {ids::kStart, ids::kAddFiles}) {
    if (wxWindow* control = content_->FindWindow(id)) control->Enable(enable);
  }
  if (wxMenuBar* bar = GetMenuBar()) {
    bar->Enable(ids::kAddFiles, enable);
    bar->Enable(ids::kAddFolder, enable);
  }
}

void CQuorvaleDlg::OpenArchive(const fs::path& typedPath) {
  if (!IsMailboxPath(typedPath)) return;
  // Absolute, so that the mailbox's own folder is known to the overwrite destination.
  std::error_code error;
  const fs::path absolute = fs::absolute(typedPath, error);
  const fs::path path = error ? typedPath : absolute.lexically_normal();
  switch (DecideOpenRequest(shuttingDown_, panel_->IsExporting(), opener_.Opening())) {
    case OpenRequestAction::kIgnore:
      return;
    case OpenRequestAction::kHoldUntilExportEnds:
      heldPath_ = path;
      ShowStatusLine(ExportStatusText());
      return;
    case OpenRequestAction::kOpenNow:
      break;
  }
  // What cannot be a mailbox is refused at once.
  if (const std::optional<std::string> refusal = MailboxFileRefusal(path)) {
    LogEvent("pst.open.fail", "%s", refusal->c_str());
    // From the event loop, as a failed open's box is: a command-line open runs while the
    // window is still being built.
    CallAfter([this, text = *refusal] { panel_->ShowArchiveError(text); });
    return;
  }
  // The mailbox is opened aside: the open one stays in the window, and in use, until the new
  // one has opened, and stays as it was when the open fails.
  openingArchive_ = AttachmentExportPanel::NewArchive();
  SetOpenControlsEnabled(false);
  ShowBusy(true, LocaleManager::Instance().GetText(L"PST_LOADING_FOLDERS"));
  wxEvtHandler* window = content_;
  const bool started = opener_.Start(*openingArchive_, path,
                                     [window](bool opened, const std::string& errorText) {
                                       PostWorkerEvent(window, ids::WM_ARCHIVE_OPENED,
                                                       opened ? 1 : 0,
                                                       ArchiveOpenedRecord{errorText});
                                     });
  if (started) return;
  // Without a thread the open runs here.
  ShowBusy(false);
  SetOpenControlsEnabled(true);
  std::string errorText;
  const bool opened = openingArchive_->Open(path, errorText, true);
  FinishOpen(opened, errorText);
}

void CQuorvaleDlg::OnArchiveOpened(wxThreadEvent& event) {
  const auto record = event.GetPayload<ArchiveOpenedRecord>();
  opener_.Finish();
  ShowBusy(false);
  SetOpenControlsEnabled(true);
  if (event.GetInt() == 0) LogEvent("pst.open.fail", "%s", record.errorText.c_str());
  FinishOpen(event.GetInt() != 0, record.errorText);
}

void CQuorvaleDlg::FinishOpen(bool opened, const std::string& errorText) {
  std::unique_ptr<PstArchive> archive = std::move(openingArchive_);
  if (!opened || archive == nullptr) {
    panel_->ShowArchiveError(errorText);
    return;
  }
  panel_->AdoptArchive(std::move(archive));
  OnArchiveLoaded();
}

void CQuorvaleDlg::OnArchiveLoaded() {
  // Counted by the open, before the panel's threads read the archive.
  const int64_t unreadable = panel_->archive().UnreadableMessageCount();
  panel_->OnArchiveLoaded();
  RepaintPreview();
  if (panel_->archive().headerDamaged) LogEvent("pst.open.damaged_header", "%s", kDamagedHeaderNotice);
  SetMailboxNotice(unreadable);
  ShowStatusLine(mailboxNotice_);
}

void CQuorvaleDlg::SetMailboxNotice(int64_t unreadable) {
  // A damaged header and lost messages are said on the status line; what could be read is
  // shown.
  std::wstring notice;
  if (panel_->archive().headerDamaged) notice = platform::Utf8ToWide(kDamagedHeaderNotice);
  if (unreadable > 0) {
    LogEvent("pst.open.unreadable", "messages=%lld", static_cast<long long>(unreadable));
    if (!notice.empty()) notice += L" ";
    notice += services::SafeFormat(CountText(unreadable, L"PST_UNREADABLE_MESSAGE", L"PST_UNREADABLE_MESSAGES"),
                                   {unreadable});
  }
  mailboxNotice_ = notice;
  noticedUnreadable_ = unreadable;
}

void CQuorvaleDlg::OnFolderCountEnded(int64_t unreadable) {
  // The count's end may find more: messages lost with pages of the block B-tree.
  if (unreadable <= noticedUnreadable_) return;
  SetMailboxNotice(unreadable);
  if (!panel_->IsExporting() && !progress_->IsShown()) ShowStatusLine(mailboxNotice_);
}

void CQuorvaleDlg::OpenHeldPath() {
  if (!heldPath_) return;
  const fs::path path = *heldPath_;
  heldPath_.reset();
  OpenArchive(path);
}

void CQuorvaleDlg::OpenCommandLinePath() {
  if (!options_.pathToOpen.empty()) RoutePath(fs::path(platform::WideToUtf8(options_.pathToOpen)));
}

void CQuorvaleDlg::RoutePath(const fs::path& path) {
  switch (ClassifyOpenPath(path)) {
    case OpenPathKind::kFolder:
      StartFolderScan(path);
      break;
    case OpenPathKind::kMailbox:
      OpenArchive(path);
      break;
    case OpenPathKind::kOther:
      break;
  }
}

void CQuorvaleDlg::StartFolderScan(const fs::path& folder) {
  if (shuttingDown_) return;
  scanning_ = true;
  scanOpenedMailbox_ = false;
  waitDialog_->Show();
  scanner_.Start(
      folder, false,
      [this](const fs::path& mailbox) { CallAfter([this, mailbox] { AddScannedFile(mailbox); }); },
      [this] { CallAfter([this] { FinishFolderScan(); }); });
}

void CQuorvaleDlg::AddScannedFile(const fs::path& path) {
  if (!IsMailboxPath(path)) return;
  // The list shows the open mailbox's messages, so the first mailbox a scan finds is opened.
  if (!scanOpenedMailbox_) {
    scanOpenedMailbox_ = true;
    OpenArchive(path);
  }
  if (scannedFileCount++ % 10 == 0) panel_->UpdateExportCount();
  if (waitDialog_->IsShown()) waitDialog_->SetFocus();
}

void CQuorvaleDlg::FinishFolderScan() {
  scanner_.RequestStop();
  scanner_.JoinFinished();
  scanning_ = false;
  waitDialog_->Hide();
  panel_->UpdateExportCount();
}

void CQuorvaleDlg::StartPipeServer() {
  const bool started = pipeServer_.Start([this](const std::wstring& path) {
    CallAfter([this, path] { RoutePath(fs::path(platform::WideToUtf8(path))); });
  });
  if (!started) {
    CallAfter([this] {
      wxMessageDialog box(this, kPipeCreateFailedText,
                          LocaleManager::Instance().GetText(L"APP_NAME"), wxOK | wxICON_ERROR);
      box.ShowModal();
    });
  }
}
