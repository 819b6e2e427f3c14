// Ends the window's open modal dialogs when the program is asked to end, and answers every
// dialog opened after that with Cancel without showing it, so that no dialog waiting for an
// answer holds the close up.
#pragma once

#include <functional>
#include <vector>

#include <wx/modalhook.h>

class ModalDialogCloser : public wxModalDialogHook {
 public:
  ModalDialogCloser() { Register(); }

  // Ends the open dialogs, innermost first, as if each were cancelled, and calls `then` once
  // the last one has returned from its ShowModal (at once when none is open): a window closed
  // while a dialog's own event loop still runs would be deleted under that dialog.
  void EndAll(std::function<void()> then);

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  std::vector<wxDialog*> open_;  // outermost first
  bool ending_ = false;
  std::function<void()> then_;
};
