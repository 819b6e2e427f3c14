// Tidies the screen as every modal dialog opens: a tip shown over the window goes, and a
// message box opens with the focus on its button instead of on its selected text.
#pragma once

#include <wx/modalhook.h>

class ModalBoxOpening : public wxModalDialogHook {
 public:
  ModalBoxOpening() { Register(); }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* /*dialog*/) override {}
};

// Whether a modal window other than the one holding widget (a toolkit widget) takes the input.
bool ShadowedByModalWindow(void* widget);
