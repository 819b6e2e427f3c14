// The small modeless box shown while a folder is scanned for mailboxes; Cancel stops the
// scan.
#pragma once

#include <functional>

#include <wx/dialog.h>

class CWaitDlg : public wxDialog {
 public:
  CWaitDlg(wxWindow* parent, std::function<void()> onCancel);

 private:
  std::function<void()> onCancel_;
};
