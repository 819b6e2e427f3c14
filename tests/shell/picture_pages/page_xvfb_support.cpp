/*
 * Drives a page hosted in a frame from tests. Key types a character through wxUIActionSimulator
 * and then waits 120 ms. TabWalk presses Tab from a starting control and records which listed id
 * takes the focus each time. ExpectNothingCutOff checks each shown text-bearing control against
 * its best size and the window's client area. Click, Select and Tick send a control's command
 * event straight to the control rather than through the X server. PageHostTest makes the frame in
 * SetUp, and ShowPage must run before Control because Control searches page_; TearDown destroys
 * the frame and pumps events.
 */
#include "tests/shell/picture_pages/page_xvfb_support.h"

#include <algorithm>
#include <chrono>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace pagetest {

using namespace std::chrono_literals;

// The wait through xvfbtest::PumpFor comes after the simulated character, so a caller reads focus
// or values only after that delay.
void Key(int keyCode) {
  wxUIActionSimulator input;
  input.Char(keyCode);
  xvfbtest::PumpFor(120ms);
}

namespace {

// Walks up from the focused window through its parents and returns the first id on that chain that
// is in ids, so a focus inside a composite control still counts as that control. Returns 0 when
// nothing has focus or no window on the chain is listed, so 0 cannot be used as one of the ids.
int FocusedId(const std::vector<int>& ids) {
  for (wxWindow* window = wxWindow::FindFocus(); window != nullptr; window = window->GetParent()) {
    if (std::find(ids.begin(), ids.end(), window->GetId()) != ids.end()) return window->GetId();
    // This test comes after the id test, so the top-level window itself can still match, but the
    // walk never climbs past it.
    if (window->IsTopLevel()) break;
  }
  return 0;
}

// Collects shown static texts, check boxes, buttons, radio buttons and choices depth-first, and
// recurses into matching controls as well. A hidden child is skipped together with its whole
// subtree, because the continue comes before the recursive call.
void CollectControls(wxWindow& window, std::vector<wxWindow*>& controls) {
  for (wxWindow* child : window.GetChildren()) {
    if (!child->IsShown()) continue;
    if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxCheckBox*>(child) ||
        dynamic_cast<wxButton*>(child) || dynamic_cast<wxRadioButton*>(child) ||
        dynamic_cast<wxChoice*>(child)) {
      controls.push_back(child);
    }
    CollectControls(*child, controls);
  }
}

}  // namespace

// Returns listed ids in the order the focus reaches them. The press limit of twice the id count
// plus four ends the walk if the focus never returns to an id already seen; for example, 3 ids
// allow 10 presses.
std::vector<int> TabWalk(wxWindow& first, const std::vector<int>& ids) {
  first.SetFocus();
  xvfbtest::PumpFor(150ms);
  std::vector<int> walked;
  // The starting control is recorded only if it, or one of its parents, is listed.
  if (FocusedId(ids) != 0) walked.push_back(FocusedId(ids));
  for (std::size_t presses = 0; presses < 2 * ids.size() + 4; ++presses) {
    Key(WXK_TAB);
    const int id = FocusedId(ids);
    // A press that lands on an unlisted window, or stays on the same id, records nothing and does
    // not end the walk, but it still uses up one press.
    if (id == 0 || (!walked.empty() && id == walked.back())) continue;
    // Meeting an earlier id means the cycle has closed, so no id is ever recorded twice.
    if (std::find(walked.begin(), walked.end(), id) != walked.end()) break;  // round again
    walked.push_back(id);
  }
  return walked;
}

void ExpectNothingCutOff(wxWindow& top) {
  std::vector<wxWindow*> controls;
  CollectControls(top, controls);
  // The client area and each control rectangle are both taken in screen coordinates, so controls
  // nested inside panels compare correctly.
  const wxRect area(top.ClientToScreen(wxPoint(0, 0)), top.GetClientSize());
  for (wxWindow* control : controls) {
    const wxRect rect = control->GetScreenRect();
    const wxSize best = control->GetBestSize();
    // The id is added to the label because a label may be empty or may appear more than once.
    const std::string name = control->GetLabel().utf8_string() + " #" + std::to_string(control->GetId());
    EXPECT_TRUE(area.Contains(rect)) << name << " leaves the window";
    // A control smaller than its best size is reported even when it lies wholly inside the window.
    EXPECT_GE(rect.GetWidth(), best.GetWidth()) << name;
    EXPECT_GE(rect.GetHeight(), best.GetHeight()) << name;
  }
}

void KeepScreenshot(wxWindow& window, const std::string& name) {
  const double scale = window.GetContentScaleFactor();
  // Any scale above 1.5 adds -scale2, so a scaled run keeps its own file: name "rename" at scale
  // 2.0 gives rename-scale2.png.
  const std::string file = name + (scale > 1.5 ? "-scale2" : "") + ".png";
  xvfbtest::SaveScreenshot(window, xvfbtest::ScreenshotPath(file));
  EXPECT_TRUE(std::filesystem::exists(xvfbtest::ScreenshotPath(file))) << file;
}

// Only the event is sent, and the control's handlers see wxEVT_BUTTON with the control's own id;
// no state of the control is changed.
void Click(wxWindow& control) {
  wxCommandEvent event(wxEVT_BUTTON, control.GetId());
  event.SetEventObject(&control);
  control.ProcessWindowEvent(event);
}

// The selection is set before the event is sent, so handlers that read GetSelection agree with the
// event's int. The reference dynamic_cast throws std::bad_cast if the window is not a wxChoice.
void Select(wxWindow& choice, int selection) {
  dynamic_cast<wxChoice&>(choice).SetSelection(selection);
  wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
  event.SetEventObject(&choice);
  event.SetInt(selection);
  choice.ProcessWindowEvent(event);
}

// Handles check boxes and radio buttons. The value is set before the event is sent, and the event
// carries 1 or 0. Any other window type makes the reference dynamic_cast throw std::bad_cast.
void Tick(wxWindow& box, bool ticked) {
  wxCommandEvent event;
  if (auto* check = dynamic_cast<wxCheckBox*>(&box)) {
    check->SetValue(ticked);
    event.SetEventType(wxEVT_CHECKBOX);
  } else {
    dynamic_cast<wxRadioButton&>(box).SetValue(ticked);
    event.SetEventType(wxEVT_RADIOBUTTON);
  }
  event.SetId(box.GetId());
  event.SetInt(ticked ? 1 : 0);
  event.SetEventObject(&box);
  box.ProcessWindowEvent(event);
}

void PageHostTest::SetUp() {
  // The frame is only created here; ShowPage shows it.
  frame_ = new wxFrame(nullptr, wxID_ANY, "page", wxPoint(40, 40));
}

void PageHostTest::TearDown() {
  frame_->Destroy();
  // Destroy on a top-level window defers the deletion, and the pump lets it happen before the next
  // test starts.
  xvfbtest::PumpFor(50ms);
}

void PageHostTest::ShowPage(wxWindow* page) {
  page_ = page;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // Proportion 1 with wxEXPAND together with SetSizerAndFit sizes the frame to the page's best
  // size.
  sizer->Add(page, 1, wxEXPAND);
  frame_->SetSizerAndFit(sizer);
  frame_->Show();
  // Waits up to 5 s for the frame to be on screen, then another 150 ms before tests look at the
  // layout.
  xvfbtest::PumpUntil([this] { return frame_->IsShownOnScreen(); }, 5s);
  xvfbtest::PumpFor(150ms);
}

wxWindow& PageHostTest::Control(int id) {
  // Searches only under page_, so ShowPage must have run first. A missing id records a failure
  // that names the id.
  wxWindow* control = page_->FindWindow(id);
  EXPECT_NE(control, nullptr) << id;
  return *control;
}

}  // namespace pagetest
