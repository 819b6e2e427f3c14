// The modal question what to do with an output file that exists, and the way a worker
// thread asks it: through the window's thread, waiting for the answer.
#pragma once

#include <atomic>
#include <string>

#include <wx/dialog.h>

#include "shell/picture_pages/file_exists_answers.h"

class CFileExistDlg : public wxDialog {
 public:
  enum Id { kExistsLabel = 1076, kPathLabel = 1078, kOverwriteQuestion = 1079 };

  explicit CFileExistDlg(wxWindow* parent);

  // Set by the caller before ShowModal.
  std::wstring existingPath;
  // Read by the caller afterwards; Skip, Escape and the close box answer kSkip.
  picture_pages::FileExistAnswer answer = picture_pages::FileExistAnswer::kSkip;

  int ShowModal() override;

 private:
  void Answer(picture_pages::FileExistAnswer chosen);
};

// Asks the question on the window's thread: at once when called there, else queued to it
// while the calling worker waits. A worker whose *cancel is set stops waiting and gets
// kSkip; a question not shown by then is never shown.
picture_pages::FileExistAnswer AskFileExists(wxWindow* parent, const std::wstring& path,
                                             const std::atomic<bool>* cancel = nullptr);
