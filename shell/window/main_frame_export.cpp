// The main window's export commands: Start and Stop, the destination, and the progress.
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

#include "platform/text.h"
#include "services/diagnostic_log.h"
#include "services/locale_manager.h"
#include "services/safe_format.h"
#include "shell/window/chooser_title.h"
#include "shell/window/folder_pick.h"
#include "shell/window/export_panel.h"
#include "shell/window/language_text.h"
#include "shell/window/mailbox_path.h"
#include "shell/window/main_frame.h"
#include "shell/window/window_ids.h"

namespace ids = window_ids;

// Export requests and progress reports both arrive on content_, so a worker's progress events must
// be posted there with the WM_EXPORT_PROGRESS id.
void CQuorvaleDlg::BindExportCommands() {
  content_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); }, ids::kStart);
  content_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseDestination(); }, ids::kBrowse);
  content_->Bind(wxEVT_THREAD, &CQuorvaleDlg::OnExportProgress, this, ids::WM_EXPORT_PROGRESS);
}

// Start doubles as Stop: while an export runs, pressing it only cancels the export and returns.
void CQuorvaleDlg::OnStart() {
  if (panel_->IsExporting()) {
    panel_->CancelExport();
    return;
  }
  const auto* destination = dynamic_cast<wxComboBox*>(content_->FindWindow(ids::kDestination));
  const std::wstring text = destination != nullptr ? destination->GetValue().ToStdWstring() : L"";
  std::error_code error;
  // When the field holds the localized OVERWRITE_DIR text, the existence and folder checks below
  // are skipped.
  const bool overwrite = text == Text(L"OVERWRITE_DIR");
  const std::filesystem::path folder(platform::WideToUtf8(text));
  // The error code keeps exists from throwing; a failed check counts as a missing destination.
  if (text.empty() || (!overwrite && !std::filesystem::exists(folder, error))) {
    WarnBox(L"ERR_NODEST");
    return;
  }
  // A file given as destination is refused here, before anything is written.
  if (!overwrite && !std::filesystem::is_directory(folder, error)) {
    wxMessageDialog box(this, services::SafeFormat(Text(L"ERR_DEST_NOT_FOLDER"), {text}),
                        Text(L"WARING"), wxOK | wxICON_WARNING);
    box.ShowModal();
    return;
  }
  // Checked after the destination, so a bad destination is reported first even when nothing is
  // selected.
  if (!panel_->archive().isOpen || panel_->CountSelectedMessages() <= 0) {
    WarnBox(L"ERR_NOFILES");
    return;
  }
  // The bar is reset to 0 of 100 and Update paints it before StartExport runs, so the bar is
  // already visible when the export starts.
  SaveDialogSettings();
  marqueeTimer_.Stop();
  exportProgress_ = {0, 0};
  progress_->SetRange(100);
  progress_->SetValue(0);
  progress_->Show();
  Update();
  panel_->StartExport();
  if (panel_->IsExporting()) {
    // The page load that the start stopped may have hidden the bar with its own display.
    progress_->Show();
    return;
  }
  // StartExport left no export running, so the bar goes and the status line falls back to the
  // mailbox notice.
  progress_->Hide();
  ShowStatusLine(mailboxNotice_);
}

void CQuorvaleDlg::OnChooseDestination() {
  const auto* field = dynamic_cast<wxComboBox*>(content_->FindWindow(ids::kDestination));
  const std::wstring start = ChooserStartFolder(field != nullptr ? field->GetValue().ToStdWstring() : L"");
  wxDirDialog dialog(this, ChooserTitle(Text(L"IDC_STATIC_DEST")), start,
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // A dialog without a native handle was never shown; ClassifyFolderPick then reports a failure
  // instead of a cancel.
  const bool shown = dialog.GetHandle() != nullptr;
  const bool accepted = shown && dialog.ShowModal() == wxID_OK;
  const std::wstring path = accepted ? dialog.GetPath().ToStdWstring() : std::wstring();
  const FolderPickResult result = ClassifyFolderPick(shown, accepted, path);
  if (result == FolderPickResult::kChosen) {
    auto* destination = dynamic_cast<wxComboBox*>(content_->FindWindow(ids::kDestination));
    if (destination == nullptr) return;
    destination->Append(path);
    // The new path is the last entry: with three entries, Append makes four and index 3 is
    // selected.
    destination->SetSelection(static_cast<int>(destination->GetCount()) - 1);
    return;
  }
  // A cancel is silent; every other failure is logged and explained in an information box.
  if (result == FolderPickResult::kCancelled) return;
  LogEvent("folder.pick.fail", "%s", FolderPickFailText(result, shown).c_str());
  InfoBox(Text(FolderPickBoxKey(result)));
}

void CQuorvaleDlg::OnExportProgress(wxThreadEvent& event) {
  const int done = event.GetInt();
  const int total = event.GetPayload<int32_t>();
  // Reports still queued from a job that was stopped change nothing.
  if (total <= 0 || !panel_->IsExporting()) return;
  exportProgress_ = {done, total};
  if (!progress_->IsShown()) progress_->Show();
  // Done times 100 is computed in 64 bits so large counts cannot overflow; 37 of 200 gives 3700 /
  // 200 = 18 percent.
  progress_->SetValue(static_cast<int>(static_cast<int64_t>(done) * 100 / total));
  ShowStatusLine(ExportStatusText());
}

// A held mailbox's file name is added after the count, so the user sees what opens once the export
// ends.
wxString CQuorvaleDlg::ExportStatusText() const {
  const std::wstring held =
      heldPath_ ? services::SafeFormat(Text(L"PST_OPENS_AFTER_EXPORT"),
                                       {platform::Utf8ToWide(heldPath_->filename().string())})
                : std::wstring();
  return ExportStatusLine(Text(L"PST_EXPORT_PROGRESS"), exportProgress_.first, exportProgress_.second, held);
}

void CQuorvaleDlg::InfoBox(const wxString& text) {
  wxMessageDialog box(this, text, Text(L"APP_NAME"), wxOK | wxICON_INFORMATION);
  box.ShowModal();
}

// Takes a text key, not text: the message and title are both looked up with Text.
void CQuorvaleDlg::WarnBox(const wchar_t* key) {
  wxMessageDialog box(this, Text(key), Text(L"WARING"), wxOK | wxICON_WARNING);
  box.ShowModal();
}
