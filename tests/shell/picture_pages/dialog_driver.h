// Helpers of the picture dialogs' window tests: steps run inside a modal dialog, the keys
// typed through the X server, the controls Tab stops at, and whether a dialog shows every
// control whole.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace dialogtest {

// Runs steps inside each modal dialog shown while it lives (message boxes are answered with
// OK and their texts kept); a dialog the steps leave open is ended with kLeftOpen.
class ModalDriver : public wxModalDialogHook {
 public:
  static constexpr int kLeftOpen = 7777;
  explicit ModalDriver(std::function<void(wxDialog&)> steps) : steps_(std::move(steps)) { Register(); }
  ~ModalDriver() override { Unregister(); }

  std::vector<wxString> messages;
  int dialogsShown = 0;

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override {}

 private:
  std::function<void(wxDialog&)> steps_;
};

// A key typed through the X server into the focused control, then the events run.
void Key(int keyCode);

// The ids of the controls that Tab stops at, walking from the first one until the focus
// comes back to it. Drop-down lists are not named by the toolkit's focus and are left out.
std::set<int> TabStops(wxDialog& dialog);
// The controls Tab must reach: shown, enabled, taking the focus; of a radio group only the
// checked button; no drop-down lists.
std::set<int> ControlsTabMustReach(wxDialog& dialog);

// Texts of the controls that are cut off: outside the dialog's client area or smaller than
// they need to be. Empty when every control shows whole.
std::vector<std::string> CutOffControls(wxDialog& dialog);

// Shows the dialog without a modal loop, lets it lay itself out, keeps a screenshot named
// "<name>.png" ("<name>-scale2.png" at GDK_SCALE=2) in the build folder.
void ShowAndScreenshot(wxDialog& dialog, const std::string& name);

}  // namespace dialogtest
