// Helpers of the picture pages' tests on an X server: a frame that hosts one page, keys
// typed through the X server, the Tab walk, the cut-off check and the screenshot of each.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/frame.h>

#include "tests/shell/window/xvfb_support.h"

namespace pagetest {

// A key typed through the X server into the focused control.
void Key(int keyCode);
// Ids met while Tab is pressed from `first`, each once, until the focus comes back round;
// ids of windows that are not in `ids` are skipped.
std::vector<int> TabWalk(wxWindow& first, const std::vector<int>& ids);
// No text-bearing control of `top` is smaller than its best size or leaves top's client area.
void ExpectNothingCutOff(wxWindow& top);
// Saves a screenshot of window in the build folder, marked by the screen's scale.
void KeepScreenshot(wxWindow& window, const std::string& name);
// Sends a control's own command event, as a click or a selection does.
void Click(wxWindow& control);
void Select(wxWindow& choice, int selection);
void Tick(wxWindow& box, bool ticked);

class PageHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Shows the frame sized to its page.
  void ShowPage(wxWindow* page);
  wxWindow& Control(int id);

  wxFrame* frame_ = nullptr;
  wxWindow* page_ = nullptr;
};

}  // namespace pagetest
