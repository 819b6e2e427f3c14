// Ending the window's modal dialogs when the program is asked to end: a native box and the
// toolkit's own dialog, nested ones innermost first, and every dialog opened afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "shell/window/modal_dialog_closer.h"

namespace {

using Steps = std::vector<std::string>;

std::string Outcome(const char* name, int answer) {
  return std::string(name) + (answer == wxID_CANCEL ? " cancelled" : " answered");
}

TEST(ModalDialogCloser, EndsNestedDialogsInnermostFirstAndThenCallsOnce) {
  ModalDialogCloser closer;
  Steps steps;
  wxDialog outer(nullptr, wxID_ANY, "outer");
  wxMessageDialog box(&outer, "inner", "box", wxOK);
  outer.CallAfter([&] {
    // Ended from an event handler inside the box's own loop, as a termination signal is.
    box.CallAfter([&] { closer.EndAll([&] { steps.push_back("then"); }); });
    steps.push_back(Outcome("box", box.ShowModal()));
  });
  steps.push_back(Outcome("outer", outer.ShowModal()));
  EXPECT_EQ(steps, (Steps{"box cancelled", "then", "outer cancelled"}));

  // Once ending, a dialog is answered without being shown.
  wxMessageDialog later(nullptr, "later", "box", wxOK);
  EXPECT_EQ(later.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(steps.size(), 3u);
}

TEST(ModalDialogCloser, WithNoDialogOpenCallsAtOnceAndCancelsLaterOnes) {
  ModalDialogCloser closer;
  int calls = 0;
  closer.EndAll([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  wxDialog dialog(nullptr, wxID_ANY, "later");
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  wxMessageDialog box(nullptr, "later", "box", wxOK);
  EXPECT_EQ(box.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(calls, 1);
}

}  // namespace
