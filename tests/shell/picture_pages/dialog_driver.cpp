/*
 * Drives wxWidgets dialogs for the window tests under an X server. ModalDriver hooks each modal
 * dialog shown while it lives and runs the test's steps from inside that dialog's own modal loop.
 * The free functions type keys through the UI action simulator, collect the ids Tab reaches and
 * the ids it should reach, list controls that are cut off, and save screenshots. The Tab helpers
 * walk the window tree and keep only ids above 0 and below wxID_LOWEST.
 */
#include "tests/shell/picture_pages/dialog_driver.h"

#include <chrono>
#include <cstdlib>

#include <wx/display.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/uiaction.h>

#include "tests/shell/window/xvfb_support.h"

namespace dialogtest {

using namespace std::chrono_literals;

int ModalDriver::Enter(wxDialog* dialog) {
  // Message boxes are not shown: their text is kept, and ShowModal returns wxID_OK at once.
  if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
    messages.push_back(box->GetMessage());
    return wxID_OK;
  }
  ++dialogsShown;
  // Queued so that the steps run only once the modal loop is running; the pumps first wait until
  // the dialog is on screen and laid out.
  dialog->CallAfter([this, dialog] {
    xvfbtest::PumpUntil([dialog] { return dialog->IsShownOnScreen(); }, 10s);
    xvfbtest::PumpFor(100ms);
    steps_(*dialog);
    // If the steps closed the dialog, nothing more is done; otherwise EndModal makes ShowModal
    // return kLeftOpen.
    if (dialog->IsModal()) dialog->EndModal(kLeftOpen);
  });
  // wxID_NONE lets the toolkit go on and show the dialog modally as usual.
  return wxID_NONE;
}

void Key(int keyCode) {
  wxUIActionSimulator input;
  input.Char(keyCode);
  // Pumping gives the key's events time to be handled before the caller looks at the focus.
  xvfbtest::PumpFor(150ms);
}

namespace {

// The dialog's control that holds the focus (or one of its inner windows); 0 when none.
int FocusedId(wxDialog& dialog) {
  for (wxWindow* window = wxWindow::FindFocus(); window != nullptr && window != &dialog; window = window->GetParent()) {
    // Negative automatic ids and ids from wxID_LOWEST up are passed over, so the walk moves on to
    // the parent.
    if (window->GetId() > 0 && window->GetId() < wxID_LOWEST) return window->GetId();
  }
  return 0;
}

void ForEachControl(wxWindow& parent, const std::function<void(wxWindow&)>& visit) {
  for (wxWindow* child : parent.GetChildren()) {
    // Owned top-level windows, such as other dialogs, are not counted as this dialog's controls.
    if (child->IsTopLevel()) continue;
    visit(*child);
    ForEachControl(*child, visit);
  }
}

}  // namespace

std::set<int> TabStops(wxDialog& dialog) {
  std::set<int> stops;
  dialog.Raise();
  dialog.SetFocus();
  xvfbtest::PumpFor(150ms);
  // Stops at the first id seen twice, meaning the focus has gone round once; 60 presses bound the
  // walk if it never comes back.
  for (int presses = 0; presses < 60; ++presses) {
    Key(WXK_TAB);
    const int id = FocusedId(dialog);
    if (id != 0 && !stops.insert(id).second) break;
  }
  return stops;
}

std::set<int> ControlsTabMustReach(wxDialog& dialog) {
  std::set<int> controls;
  ForEachControl(dialog, [&controls](wxWindow& control) {
    if (!control.IsShownOnScreen() || !control.IsEnabled() || !control.AcceptsFocus()) return;
    // Drop-down lists and static boxes are left out, matching what TabStops can see.
    if (dynamic_cast<wxChoice*>(&control) != nullptr || dynamic_cast<wxStaticBox*>(&control) != nullptr) return;
    // Tab enters a radio group only at its checked button.
    if (auto* radio = dynamic_cast<wxRadioButton*>(&control); radio != nullptr && !radio->GetValue()) return;
    if (control.GetId() > 0 && control.GetId() < wxID_LOWEST) controls.insert(control.GetId());
  });
  return controls;
}

std::vector<std::string> CutOffControls(wxDialog& dialog) {
  std::vector<std::string> cut;
  ForEachControl(dialog, [&](wxWindow& control) {
    if (!control.IsShown()) return;
    const std::string name = std::to_string(control.GetId()) + " \"" + control.GetLabel().ToStdString() + "\"";
    // GetRect is in the parent's client coordinates, so the parent's client area starts at 0,0.
    const wxRect client(wxPoint(0, 0), control.GetParent()->GetClientSize());
    if (!client.Contains(control.GetRect())) cut.push_back(name + " outside its parent");
    const wxSize best = control.GetBestSize();
    if (control.GetSize().GetWidth() < best.GetWidth() || control.GetSize().GetHeight() < best.GetHeight()) {
      cut.push_back(name + " smaller than its text");
    }
  });
  // The dialog as a whole must also lie within the first display's usable area.
  const wxRect screen = wxDisplay(0u).GetClientArea();
  if (!screen.Contains(dialog.GetScreenRect())) cut.push_back("the dialog leaves the screen");
  return cut;
}

void ShowAndScreenshot(wxDialog& dialog, const std::string& name) {
  dialog.Show();
  xvfbtest::PumpUntil([&dialog] { return dialog.IsShownOnScreen(); }, 10s);
  xvfbtest::PumpFor(200ms);
  const char* scale = std::getenv("GDK_SCALE");
  // Only a value of exactly 2 counts; any other scale saves under the plain name.
  const bool scaled = scale != nullptr && std::string(scale) == "2";
  xvfbtest::SaveScreenshot(dialog, xvfbtest::ScreenshotPath(name + (scaled ? "-scale2.png" : ".png")));
}

}  // namespace dialogtest
