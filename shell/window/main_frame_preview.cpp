// The main window's message preview: the web view made late and on demand, the page
// writer's thread and its results.
#include <wx/msgdlg.h>

#include "emlconv/temp_folder.h"
#include "platform/text.h"
#include "shell/app/program_module.h"
#include "shell/window/export_panel.h"
#include "shell/window/language_text.h"
#include "shell/window/main_frame.h"
#include "shell/window/preview_loading_pane.h"
#include "shell/window/preview_module.h"
#include "shell/window/system_opener.h"
#include "shell/window/window_ids.h"
#include "shell/window/worker_events.h"

namespace ids = window_ids;

namespace {

constexpr wchar_t kNoWebViewText[] = L"WebBrowser control could not be created.";
constexpr wchar_t kRunsWithoutPreviewText[] = L"\n\nThe program will run without HTML preview.";

}  // namespace

void CQuorvaleDlg::CreatePreview() {
  PreviewHost::LinkOpener openLink = [](const std::string& url) { OpenOutsideLink(url); };
  previewHost_ = options_.previewFactory
                     ? options_.previewFactory(std::move(openLink))
                     : MakeModulePreviewHost(ModuleBesideProgram(kPreviewModuleFileName), std::move(openLink));
  previewLoading_ = new PreviewLoadingPane(content_, ids::kPreviewLoading, Text(L"PST_LOADING_PREVIEW"));
  previewHost_->SetPageShownHandler([this](bool blank) { OnPreviewPageShown(blank); });
  previewRequests_ = std::make_unique<MessagePreviewRequests>(
      [this](const brantic::PstMessageInfo& row, std::filesystem::path& page,
             std::filesystem::path& folder) {
        std::string errorText;  // not shown
        return panel_->WritePreview(row, page, folder, errorText);
      },
      [this](MessagePreviewResult result) {
        PostWorkerEvent(this, ids::WM_MESSAGE_PREVIEW_READY, 0, std::move(result));
      },
      [this](const std::filesystem::path& page) {
        if (!EnsureHtmlPreview()) return false;
        if (page.empty()) {
          previewHost_->NavigateBlank();
          return true;
        }
        // The engine's first message page takes it longest: the note holds the place meanwhile.
        if (previewHost_->Navigate(page) && !previewMessageShown_) ShowPreviewLoadingNote();
        return true;
      },
      [](const std::filesystem::path& folder) {
        quillfen::DeleteTempFolder(platform::Utf8ToWide(folder.string()).c_str());
      });
  Bind(wxEVT_THREAD, &CQuorvaleDlg::OnMessagePreviewReady, this, ids::WM_MESSAGE_PREVIEW_READY);
  AttachmentExportPanel::PreviewHooks hooks;
  hooks.ensureHost = [this] { return EnsureHtmlPreview(); };
  hooks.request = [this](const brantic::PstMessageInfo& row) { RequestMessagePreview(row); };
  hooks.cancel = [this] { previewRequests_->Cancel(); };
  hooks.stopAndClear = [this] {
    StopMessagePreview();
    ClearPreviewFolder();
  };
  hooks.showBlank = [this] { previewHost_->NavigateBlank(); };
  hooks.moveHost = [this](const wxRect& rect) { MovePreviewHost(rect); };
  panel_->SetPreviewHooks(std::move(hooks));
}

void CQuorvaleDlg::RequestMessagePreview(const brantic::PstMessageInfo& row) {
  previewRequests_->Request(row);
}

void CQuorvaleDlg::OnMessagePreviewReady(wxThreadEvent& event) {
  previewRequests_->OnResult(event.GetPayload<MessagePreviewResult>());
}

void CQuorvaleDlg::StopMessagePreview() { previewRequests_->Stop(); }

void CQuorvaleDlg::ClearPreviewFolder() { previewRequests_->ClearShownFolder(); }

bool CQuorvaleDlg::EnsureHtmlPreview() {
  if (previewHost_->HasWindow()) return true;
  if (previewCreationTried_ || shuttingDown_) return false;
  previewCreationTried_ = true;
  wxWindow* pictureArea = content_->FindWindow(ids::kPictureArea);
  const wxRect rect = pictureArea != nullptr ? pictureArea->GetRect() : wxRect();
  const bool pictureAreaShown = pictureArea != nullptr && pictureArea->IsShown();
  if (pictureArea != nullptr) pictureArea->Hide();
  if (previewHost_->Create(content_, rect, ids::kHtmlPreview)) {
    // Tab passes the page by: it would keep the keyboard in a page that shows no focus.
    previewHost_->window()->DisableFocusFromKeyboard();
    // The engine is still starting until the view has shown its first page: the view draws
    // the note from now on.
    previewLoading_->Hide();
    ShowPreviewLoadingNote();
    panel_->LayoutOptions();
    return true;
  }
  // The engine has started as far as it will: the note gives way.
  previewLoading_->Hide();
  if (!previewWarningShown_) {
    previewWarningShown_ = true;
    const std::wstring& reason = previewHost_->lastError();
    wxMessageDialog box(this, (reason.empty() ? kNoWebViewText : reason) + kRunsWithoutPreviewText,
                        GetTitle(), wxOK | wxICON_WARNING);
    box.ShowModal();
  }
  if (pictureAreaShown) pictureArea->Show();
  return false;
}

void CQuorvaleDlg::ShowPreviewLoadingNote() {
  // Drawn by the view over its own frames: a window laid over the view is drawn over by them.
  previewHost_->ShowLoadingNote(previewLoading_->GetLabel().ToStdWstring());
}

void CQuorvaleDlg::OnPreviewPageShown(bool blank) {
  if (!blank) previewMessageShown_ = true;
}

void CQuorvaleDlg::OnFirstContentPaint(wxPaintEvent& event) {
  event.Skip();
  content_->Unbind(wxEVT_PAINT, &CQuorvaleDlg::OnFirstContentPaint, this);
  CallAfter([this] { EnsureHtmlPreview(); });
}

void CQuorvaleDlg::MovePreviewHost(const wxRect& rect) {
  if (previewLoading_->IsShown()) previewLoading_->SetSize(rect);
  if (previewHost_ && previewHost_->HasWindow()) previewHost_->MoveTo(rect);
}

void CQuorvaleDlg::RepaintPreview() {
  if (previewHost_ && previewHost_->HasWindow()) previewHost_->window()->Refresh();
}
