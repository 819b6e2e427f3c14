// The export panel's export job: the output folder, the selections, the job's thread and
// its result box.
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>

#include "mail/log/engine_error.h"
#include "platform/text.h"
#include "services/locale_manager.h"
#include "services/safe_format.h"
#include "shell/window/export_panel.h"
#include "shell/window/export_selections.h"
#include "shell/window/language_text.h"
#include "shell/window/toolkit_placement.h"
#include "shell/window/window_ids.h"
#include "shell/window/worker_events.h"

namespace ids = window_ids;
namespace fs = std::filesystem;

// The first callback does the extraction. Progress and the result are posted to the host window as
// events rather than touching controls, and they capture only the window, not this.
std::unique_ptr<AttachmentExportRunner> AttachmentExportPanel::NewExportRunner() {
  wxEvtHandler* window = &host_;
  return std::make_unique<AttachmentExportRunner>(
      // The archive of the moment: no export runs while another archive takes its place.
      [this](const AttachmentExportJob& job, int32_t* written, int32_t* unreadable, std::string& errorText) {
        const bool ok = ExtractPstAttachments(*archive_, job.outputFolder, job.options, job.selections,
                                              written, unreadable);
        // The engine's last error is read only on failure, so a successful job carries no error
        // text.
        if (!ok) errorText = GetLastEngineError();
        return ok;
      },
      [window](int32_t done, int32_t total) {
        PostWorkerEvent(window, ids::WM_EXPORT_PROGRESS, done, total);
      },
      [window](AttachmentExportResult result) {
        PostWorkerEvent(window, ids::WM_EXPORT_DONE, 0, std::move(result));
      });
}

bool AttachmentExportPanel::IsExporting() const { return exportRunner_->exporting(); }

fs::path AttachmentExportPanel::GetOutputFolder() const {
  const auto* combo = dynamic_cast<const wxComboBox*>(Control(ids::kDestination));
  const std::wstring text = combo != nullptr ? combo->GetValue().ToStdWstring() : std::wstring();
  // Choosing the localized OVERWRITE_DIR entry means the archive's own folder. Any other text is
  // taken as a path.
  fs::path folder =
      text == Text(L"OVERWRITE_DIR") ? archive_->path.parent_path() : fs::path(platform::WideToUtf8(text));
  if (folder.empty()) return folder;
  std::error_code error;
  const fs::path full = fs::absolute(folder, error);
  // If the path cannot be made absolute, it is returned as typed. Otherwise it is normalized, so
  // "out/../x" becomes "<current folder>/x".
  return error ? folder : full.lexically_normal();
}

bool AttachmentExportPanel::StartExport() {
  if (!archive_->isOpen) return false;
  StopMessageLoading();
  const fs::path outputFolder = GetOutputFolder();
  std::error_code error;
  // With the error_code overload, a failed check does not throw; it returns false and the warning
  // is shown.
  if (!outputFolder.empty() && fs::exists(outputFolder, error)) {
    return BuildAndLaunchJob(outputFolder);
  }
  WarnBox(Text(L"ERR_NODEST"), Text(L"WARING"));
  return false;
}

std::vector<int32_t> AttachmentExportPanel::CheckedFolders() const {
  std::vector<int32_t> checked;
  // The indices are positions in folderItems_, checked one by one.
  for (std::size_t i = 0; i < folderItems_.size(); ++i) {
    if (IsItemChecked(static_cast<int32_t>(i))) checked.push_back(static_cast<int32_t>(i));
  }
  return checked;
}

bool AttachmentExportPanel::BuildAndLaunchJob(const fs::path& outputFolder) {
  // Checked again because this can be called without StartExport, and a second job never starts
  // while one runs.
  if (!archive_->isOpen || IsExporting()) return false;
  StopMessageLoading();
  StopFolderCounting();
  AttachmentExportJob job;
  job.outputFolder = outputFolder;
  if (IsFoldersMode()) {
    job.selections = FolderSelections(CheckedFolders());
  } else if (every_.LeavesNoneOut() && MessageRowFilter(ReadFilter()).KeepsEveryAttachment()) {
    // Every message of the folder: the whole folder's walk, rows read or not.
    job.selections = FolderSelections({currentFolder_});
  } else {
    // Rows not read yet are read first when every message is selected.
    if (every_.active()) ReadFolderToEnd();
    job.selections = MessageSelections(GetSelectedMessageIndices(), archive_->messages);
  }
  // An empty selection warns with text that fits the mode, and starts nothing.
  if (job.selections.empty()) {
    WarnBox(Text(IsFoldersMode() ? L"PST_SELECT_FOLDER" : L"ERR_NOFILES"), Text(L"WARING"));
    return false;
  }
  job.options = ReadExportOptions();
  // The Start button becomes Stop and the options are locked before launching. Both are undone if
  // Launch refuses the job.
  SetStartButton(true);
  EnableControls(false);
  if (exportRunner_->Launch(std::move(job))) return true;
  SetStartButton(false);
  EnableControls(true);
  return false;
}

void AttachmentExportPanel::OnExportDone(wxThreadEvent& event) {
  const auto result = event.GetPayload<AttachmentExportResult>();
  // Finish decides whether the result belongs to the current job. A result for a job already
  // stopped is dropped here.
  if (!exportRunner_->Finish(result)) return;  // a stopped job's late result
  SetStartButton(false);
  EnableControls(true);
  if (busyDisplay_) busyDisplay_(false, wxString());
  ResumeFolderCounting();  // counts stopped for the export are finished
  const std::wstring folder = platform::Utf8ToWide(result.outputFolder.string());
  // Messages lost to damage are said beside the count.
  const std::wstring unreadable =
      result.unreadable > 0
          ? L"\r\n\r\n" + services::SafeFormat(
                                 result.reportWritten
                                     ? CountText(result.unreadable, L"PWX_UNREADABLE_SEE_REPORT_ONE",
                                                 L"PWX_UNREADABLE_SEE_REPORT")
                                     : CountText(result.unreadable, L"PST_UNREADABLE_MESSAGE", L"PST_UNREADABLE_MESSAGES"),
                                 {result.unreadable})
          : std::wstring();
  if (result.cancelled) {
    InfoBox(services::SafeFormat(Text(L"PWX_EXPORT_CANCELLED"), {result.written, folder}) + unreadable);
  } else if (result.ok) {
    InfoBox(services::SafeFormat(Text(L"PWX_EXPORT_DONE"), {result.written, folder}) + unreadable);
  } else {
    // A failure without engine text falls back to the "no files" message.
    WarnBox((result.errorText.empty() ? Text(L"ERR_NOFILES") : result.errorText) + unreadable, Text(L"WARING"));
  }
  // The boxes above are modal, so this callback runs only after the user closes the result box.
  if (exportEnded_) exportEnded_();
}

// Does not wait for the job's result. Any late result is dropped by the Finish check in
// OnExportDone.
void AttachmentExportPanel::StopExport() {
  if (!IsExporting()) return;
  exportRunner_->Stop();
  SetStartButton(false);
  EnableControls(true);
  if (busyDisplay_) busyDisplay_(false, wxString());
}

void AttachmentExportPanel::CancelExport() { exportRunner_->RequestCancel(); }

// The same button serves as Start and Stop. It is placed again after its label changes.
void AttachmentExportPanel::SetStartButton(bool exporting) {
  if (wxWindow* start = Control(ids::kStart)) {
    start->SetLabel(Text(exporting ? L"IDC_STOP" : L"IDC_START"));
    PlaceAgainInToolkit(*start);
  }
}

// Modal: returns only after the user closes the box.
void AttachmentExportPanel::WarnBox(const wxString& text, const wxString& title) {
  wxMessageDialog box(&host_, text, title, wxOK | wxICON_WARNING);
  box.ShowModal();
}

void AttachmentExportPanel::InfoBox(const wxString& text) {
  wxMessageDialog box(&host_, text, Text(L"APP_NAME"), wxOK | wxICON_INFORMATION);
  box.ShowModal();
}
