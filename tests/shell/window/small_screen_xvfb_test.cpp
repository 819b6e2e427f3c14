// The window on a small screen under a window manager, at scale 1 (1024 x 600) and at scale 2
// (2048 x 1200): nothing cut or overlapped, no control below its least size, and a Tab walk
// with real key events that stops at every control, inside the window, showing the focus.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "services/locale_manager.h"
#include "shell/window/export_panel.h"
#include "shell/window/message_row_text.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "shell/window/window_tab_order.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

// A picture of the window as the X server shows it, in its own pixels.
struct WindowShot {
  wxImage image;
  double scale = 1;
  wxPoint origin;  // the window's top left on the screen, logical
};

WindowShot TakeShot(wxWindow& frame, const fs::path& file) {
  WindowShot shot;
  shot.scale = frame.GetContentScaleFactor();
  const wxRect logical = frame.GetScreenRect();
  shot.origin = logical.GetPosition();
  platform::ProcessRequest grab;
  grab.program = platform::FindTool("import");
  const auto device = [&shot](int value) { return std::to_string(wxRound(value * shot.scale)); };
  grab.arguments = {"-window", "root", "-crop",
                    device(logical.width) + "x" + device(logical.height) + "+" + device(logical.x) +
                        "+" + device(logical.y),
                    "+repage", file.string()};
  grab.timeout = std::chrono::seconds(20);
  if (!grab.program.empty() && platform::RunProcess(grab).Succeeded()) {
    shot.image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
  }
  return shot;
}

// The pixels that differ between two shots inside a rectangle given on the screen.
int DifferentPixels(const WindowShot& a, const WindowShot& b, const wxRect& screenRect) {
  const wxRect rect((screenRect.GetPosition() - a.origin) * a.scale, screenRect.GetSize() * a.scale);
  const wxRect inside = rect.Intersect(wxRect(a.image.GetSize())).Intersect(wxRect(b.image.GetSize()));
  int different = 0;
  for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
    for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
      if (a.image.GetRed(x, y) != b.image.GetRed(x, y) || a.image.GetGreen(x, y) != b.image.GetGreen(x, y) ||
          a.image.GetBlue(x, y) != b.image.GetBlue(x, y)) {
        ++different;
      }
    }
  }
  return different;
}

class SmallScreenTest : public MainWindowTest {
 protected:
  void SetUp() override {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    if (screen.GetWidth() != 1024 || screen.GetHeight() != 600) GTEST_SKIP() << "needs a 1024 x 600 screen";
    if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
    if (platform::FindTool("import").empty()) GTEST_SKIP() << "ImageMagick's import is missing";
  }
  wxWindow& Control(int id) { return *frame_->content().FindWindow(id); }
  std::string Scale() { return frame_->GetContentScaleFactor() > 1.5 ? "scale2" : "scale1"; }
  // The content's own control that holds the focus; nullptr for none.
  wxWindow* FocusedControl() { return FocusedChildOf(frame_->content()); }
  // Every shown control lies inside the content, none over another, and none is given less
  // than its least width.
  void CheckPlacement(const std::string& when) {
    SCOPED_TRACE(when);
    wxWindow& content = frame_->content();
    std::vector<wxWindow*> shown;
    for (wxWindow* child : content.GetChildren()) {
      if (child->IsShown() && child->GetSize().GetWidth() > 0) shown.push_back(child);
    }
    const wxRect area(content.GetClientSize());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const wxRect rect = shown[i]->GetRect();
      EXPECT_TRUE(area.Contains(rect)) << shown[i]->GetId() << " " << shown[i]->GetLabel();
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        EXPECT_FALSE(rect.Intersects(shown[j]->GetRect()))
            << shown[i]->GetId() << " " << shown[i]->GetLabel() << " over " << shown[j]->GetId() << " "
            << shown[j]->GetLabel();
      }
      // A button's best width is a standard width: its text is what must show.
      if (dynamic_cast<wxButton*>(shown[i]) != nullptr) {
        EXPECT_GT(rect.width, shown[i]->GetTextExtent(shown[i]->GetLabel()).GetWidth())
            << shown[i]->GetId() << " \"" << shown[i]->GetLabel() << "\"";
      }
      const bool sizedByText =
          dynamic_cast<wxCheckBox*>(shown[i]) != nullptr || dynamic_cast<wxRadioButton*>(shown[i]) != nullptr ||
          (dynamic_cast<wxChoice*>(shown[i]) != nullptr && dynamic_cast<wxComboBox*>(shown[i]) == nullptr) ||
          (dynamic_cast<wxStaticText*>(shown[i]) != nullptr && !shown[i]->HasFlag(wxST_NO_AUTORESIZE));
      if (sizedByText) {
        EXPECT_GE(rect.width, shown[i]->GetBestSize().GetWidth())
            << shown[i]->GetId() << " \"" << shown[i]->GetLabel() << "\"";
      }
    }
  }
};

TEST_F(SmallScreenTest, EveryControlIsWholeAndTabShowsWhereTheKeyboardIs) {
  const ToolkitMessageCounter criticals(G_LOG_LEVEL_CRITICAL);
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  frame_->Raise();
  PumpFor(500ms);
  EXPECT_EQ(criticals.count(), 0) << "criticals at the start";
  // The client area on the screen (the frame's own rectangle mixes its decorations in).
  const wxRect frameRect(frame_->ClientToScreen(wxPoint()), frame_->GetClientSize());
  EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(frameRect))
      << frameRect.x << "," << frameRect.y << " " << frameRect.width << "x" << frameRect.height;
  wxWindow& view = *frame_->content().GetParent();

  // A Shift+Tab in the fresh window moves nothing sideways.
  PressKey(WXK_TAB, wxMOD_SHIFT);
  PumpFor(200ms);
  EXPECT_EQ(frame_->content().GetPosition().x, 0) << "the content scrolled sideways";

  CheckPlacement("at the start");
  // No empty band below the menu bar; the tree gives way to the list, whose subject takes the
  // room; the date filter is shown.
  AttachmentExportPanel& panel = frame_->panel();
  EXPECT_LE(panel.tree()->GetPosition().y, 10);
  EXPECT_LE(panel.tree()->GetSize().GetWidth(), frame_->list().GetSize().GetWidth() / 2);
  EXPECT_GE(frame_->list().GetColumnWidth(kColSubject), frame_->list().GetSize().GetWidth() / 4);
  EXPECT_GE(frame_->list().GetColumnWidth(kColDate),
            frame_->list().GetTextExtent(WidestMessageDate()).GetWidth());
  EXPECT_TRUE(Control(ids::kDateFrom).IsShown());
  SaveScreenshot(*frame_, ScreenshotPath("small-screen-" + Scale() + ".png"));

  // Twice round the window by Tab, from the tree.
  panel.tree()->SetFocus();
  PumpFor(200ms);
  const std::vector<int>& order = MainWindowTabOrder();
  const fs::path shotFile = runtime_.path() / "shot.png";
  WindowShot before = TakeShot(*frame_, shotFile);
  wxWindow* previous = FocusedControl();
  wxRect previousRect = previous != nullptr ? previous->GetScreenRect() : wxRect();
  std::vector<int> visited;
  int rounds = 0;
  for (int presses = 0; presses < 4 * static_cast<int>(order.size()) && rounds < 2; ++presses) {
    PressKey(WXK_TAB);
    PumpFor(150ms);
    wxWindow* focused = FocusedControl();
    ASSERT_NE(focused, nullptr) << "no control has the focus after " << ::testing::PrintToString(visited);
    const int id = focused->GetId();
    if (!visited.empty() && visited.back() == id) continue;  // a second stop inside one control
    visited.push_back(id);
    EXPECT_NE(std::find(order.begin(), order.end(), id), order.end())
        << "a stop outside the window's controls: " << id << " " << focused->GetClassInfo()->GetClassName();
    const wxRect rect = focused->GetScreenRect();
    EXPECT_TRUE(view.GetScreenRect().Contains(rect)) << "control " << id << " outside the view";
    EXPECT_TRUE(frameRect.Contains(rect)) << "control " << id << " outside the window";
    const WindowShot after = TakeShot(*frame_, shotFile);
    // The control just left looks otherwise than while it had the focus.
    if (previous != nullptr && previous != focused && previous->GetScreenRect() == previousRect) {
      EXPECT_GT(DifferentPixels(before, after, previousRect.Inflate(3)), 4)
          << "no focus shown on " << previous->GetId() << " " << previous->GetClassInfo()->GetClassName();
    }
    if (id == panel.tree()->GetId()) ++rounds;
    before = after;
    previous = focused;
    previousRect = rect;
  }
  EXPECT_EQ(rounds, 2) << ::testing::PrintToString(visited);
  for (int id : {ids::kList, ids::kSearchEdit, ids::kDateFrom, ids::kLayout, ids::kCsv, ids::kStart}) {
    EXPECT_EQ(std::count(visited.begin(), visited.end(), id), 2) << "control " << id;
  }
  EXPECT_EQ(criticals.count(), 0);
}

}  // namespace

namespace {

using namespace xvfbtest;
using namespace std::chrono_literals;
namespace ids = window_ids;

// A wheel turned through the X server at the mouse's place.
bool TurnWheel(bool down, int clicks) {
  platform::ProcessRequest wheel;
  wheel.program = platform::FindTool("xdotool");
  if (wheel.program.empty()) return false;
  wheel.arguments = {"click", "--repeat", std::to_string(clicks), "--delay", "50", down ? "5" : "4"};
  wheel.timeout = std::chrono::seconds(20);
  return platform::RunProcess(wheel).Succeeded();
}

TEST_F(SmallScreenTest, AWheelOverAChoiceScrollsThePageAndLabelsFollowALanguageChange) {
  if (platform::FindTool("xdotool").empty()) GTEST_SKIP() << "xdotool is missing";
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  // Shorter than the content: the page scrolls.
  frame_->Maximize(false);
  PumpFor(300ms);
  frame_->SetMinSize(wxSize(400, 300));
  frame_->SetClientSize(900, 380);
  frame_->Raise();
  PumpFor(500ms);
  wxWindow& view = *frame_->content().GetParent();
  auto& layout = dynamic_cast<wxChoice&>(Control(ids::kLayout));
  ASSERT_GT(frame_->content().GetSize().GetHeight(), view.GetClientSize().GetHeight());
  const int chosen = layout.GetSelection();
  const int top = frame_->content().GetPosition().y;
  wxUIActionSimulator mouse;
  mouse.MouseMove(layout.GetScreenRect().GetLeftTop() + wxPoint(10, layout.GetSize().GetHeight() / 2));
  PumpFor(200ms);
  ASSERT_TRUE(TurnWheel(true, 3));
  PumpFor(300ms);
  EXPECT_EQ(layout.GetSelection(), chosen) << "the wheel changed an export setting";
  EXPECT_LT(frame_->content().GetPosition().y, top) << "the page did not scroll";

  // A language change and back: every label, check box and list keeps the width of its text.
  frame_->Maximize();
  PumpFor(500ms);
  LocaleManager& languages = LocaleManager::Instance();
  languages.RescanLanguages();
  ASSERT_EQ(languages.languageList().count(L"de"), 1u) << "no language file beside the test";
  languages.SetLanguage(L"de");
  frame_->ApplyLanguage();
  PumpFor(300ms);
  CheckPlacement("in German");
  languages.SetLanguage(L"en");
  frame_->ApplyLanguage();
  PumpFor(300ms);
  CheckPlacement("back in English");
}

}  // namespace

namespace {

using namespace xvfbtest;
using namespace std::chrono_literals;
namespace ids = window_ids;

TEST_F(SmallScreenTest, TheEmptyPreviewIsDrawnAgainWhereADialogLay) {
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  wxWindow* preview = frame_->content().FindWindow(ids::kHtmlPreview);
  if (preview == nullptr) GTEST_SKIP() << "the window runs without a preview";
  frame_->Raise();
  PumpFor(1s);
  const wxRect pane = preview->GetScreenRect().Deflate(3);
  {
    wxDialog box(frame_, wxID_ANY, L"Over the preview", pane.GetPosition() + wxPoint(20, 20),
                 wxSize(pane.width / 2, pane.height / 2));
    // A modal dialog, as the window's own boxes are, ended after a while.
    wxTimer end;
    end.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) { box.EndModal(wxID_OK); });
    end.StartOnce(700);
    box.ShowModal();
  }
  frame_->Raise();
  PumpFor(1s);
  const WindowShot shot = TakeShot(*frame_, runtime_.path() / "preview.png");
  ASSERT_TRUE(shot.image.IsOk());
  // One colour over the whole empty page.
  const wxRect rect((pane.GetPosition() - shot.origin) * shot.scale, pane.GetSize() * shot.scale);
  const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
  int other = 0;
  for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y) {
    for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x) {
      if (shot.image.GetRed(x, y) != shot.image.GetRed(centre.x, centre.y) ||
          shot.image.GetGreen(x, y) != shot.image.GetGreen(centre.x, centre.y) ||
          shot.image.GetBlue(x, y) != shot.image.GetBlue(centre.x, centre.y)) {
        ++other;
      }
    }
  }
  EXPECT_EQ(other, 0) << "pixels left of the dialog";
}

}  // namespace
