/*
 * Asks the user what to do about an output file that already exists. CFileExistDlg shows the path
 * and one button per FileExistButtons entry, and each button ends the dialog with its answer.
 * AskFileExists works from any thread. On the window's thread it shows the dialog directly. A
 * worker thread hands the question to the window's thread through a shared PendingQuestion and
 * waits for the answer, checking its cancel flag every 100 ms.
 */
#include "shell/picture_pages/file_exists_dialog.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "shell/picture_pages/page_controls.h"

using picture_pages::FileExistAnswer;

namespace {

constexpr int kPathWidth = 440;

// One question between a worker and the window's thread.
struct PendingQuestion {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<FileExistAnswer> answer;
  // Set by a worker that gave up, so a question that has not been shown yet is never shown.
  bool abandoned = false;
};

FileExistAnswer ShowQuestion(wxWindow* parent, const std::wstring& path) {
  CFileExistDlg dialog(parent);
  dialog.existingPath = path;
  dialog.ShowModal();
  return dialog.answer;
}

}  // namespace

CFileExistDlg::CFileExistDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, PageText(L"FILE_EXISTS")) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, kExistsLabel, PageText(L"IDC_STATIC_EXISTS")), 0, wxALL, kDialogGap * 2);
  top->Add(new wxStaticText(this, kPathLabel, wxString()), 0, wxEXPAND | wxLEFT | wxRIGHT, kDialogGap * 2);
  top->Add(new wxStaticText(this, kOverwriteQuestion, PageText(L"IDC_STATIC_WOULDOVER")), 0, wxALL, kDialogGap * 2);
  auto* buttons = new wxGridSizer(2, kDialogGap, kDialogGap);
  for (const picture_pages::FileExistButton& button : picture_pages::FileExistButtons()) {
    auto* control = new wxButton(this, button.id, PageText(button.key));
    if (button.answer == FileExistAnswer::kOverwrite) control->SetDefault();
    // Each button is bound by its id to the answer from its own table entry.
    Bind(wxEVT_BUTTON, [this, chosen = button.answer](wxCommandEvent&) { Answer(chosen); }, button.id);
    buttons->Add(control, 0, wxEXPAND);
  }
  top->Add(buttons, 0, wxEXPAND | wxALL, kDialogGap * 2);
  SetSizer(top);
  SetEscapeId(picture_pages::kSkipButtonId);
  EnterPresses(*this, picture_pages::FileExistButtons().front().id);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Answer(FileExistAnswer::kSkip); });
}

int CFileExistDlg::ShowModal() {
  auto* path = dynamic_cast<wxStaticText*>(FindWindow(kPathLabel));
  path->SetLabel(existingPath);
  // Long paths take more lines instead of widening the dialog.
  path->Wrap(FromDIP(kPathWidth));
  Fit();
  CentreOnParent();
  return wxDialog::ShowModal();
}

void CFileExistDlg::Answer(FileExistAnswer chosen) {
  answer = chosen;
  // Skip ends with wxID_CANCEL and every other answer with wxID_OK; ShowQuestion reads answer, not
  // this return code.
  EndModal(chosen == FileExistAnswer::kSkip ? wxID_CANCEL : wxID_OK);
}

FileExistAnswer AskFileExists(wxWindow* parent, const std::wstring& path, const std::atomic<bool>* cancel) {
  if (wxIsMainThread()) return ShowQuestion(parent, path);
  auto question = std::make_shared<PendingQuestion>();
  // The shared pointer keeps the question alive for whichever side finishes last.
  wxTheApp->CallAfter([question, parent, path] {
    {
      std::lock_guard guard(question->mutex);
      // A worker that was cancelled before this ran has already returned Skip.
      if (question->abandoned) return;
    }
    const FileExistAnswer answer = ShowQuestion(parent, path);
    std::lock_guard guard(question->mutex);
    question->answer = answer;
    question->answered.notify_all();
  });
  std::unique_lock guard(question->mutex);
  while (!question->answer) {
    // On cancel the worker returns Skip at once; a dialog that is already open still runs, and its
    // answer goes unused.
    if (cancel != nullptr && cancel->load()) {
      question->abandoned = true;
      return FileExistAnswer::kSkip;
    }
    // Waits at most 100 ms at a time, so the cancel flag is checked even while no answer comes.
    question->answered.wait_for(guard, std::chrono::milliseconds(100));
  }
  return *question->answer;
}
