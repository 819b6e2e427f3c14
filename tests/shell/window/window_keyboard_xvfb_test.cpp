// The window on real use: the selection over filters, the keyboard, Tab, the texts, the
// smallest size, a second start during an export, and closing by signal or during an export.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "shell/window/export_panel.h"
#include "shell/window/folder_tree_images.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "shell/window/window_tab_order.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

class RealUseTest : public MainWindowTest {
 protected:
  wxWindow& Control(int id) { return *frame_->content().FindWindow(id); }
  AttachmentExportPanel& panel() { return frame_->panel(); }
  CThumbsListCtrl& list() { return frame_->list(); }

  // Enron's "Personal" folder with every message listed (47).
  void OpenPersonalFolder() {
    MakeWindow(kEnron.wstring());
    ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
    wxTreeCtrl& tree = *panel().tree();
    tree.SelectItem(FindFolderItem(tree, L"Personal ("));
    ASSERT_TRUE(PumpUntil([&] {
      return panel().archive().GetFolderMessageIndices(panel().currentFolder()).size() == 47 &&
             !panel().IsLoadingMessages();
    }));
    dynamic_cast<wxCheckBox&>(Control(ids::kOnlyWithAttach)).SetValue(false);
    panel().ApplyFilters();
    ASSERT_EQ(list().GetItemCount(), 47);
  }
  void Search(const wxString& text) {
    dynamic_cast<wxTextCtrl&>(Control(ids::kSearchEdit)).ChangeValue(text);
    panel().ApplyFilters();
  }
  std::vector<long> SelectedRows() {
    std::vector<long> rows;
    for (long row = list().GetFirstSelected(); row != -1; row = list().GetNextSelected(row)) {
      rows.push_back(row);
    }
    return rows;
  }
  // Keys typed through the X server into the focused control.
  void Key(int keyCode, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator input;
    input.Char(keyCode, modifiers);
    PumpFor(150ms);
  }
  // The id of the Tab-order control that holds the focus, looking through inner windows.
  int FocusedId() {
    const auto& order = MainWindowTabOrder();
    for (wxWindow* window = wxWindow::FindFocus(); window != nullptr; window = window->GetParent()) {
      if (std::find(order.begin(), order.end(), window->GetId()) != order.end()) return window->GetId();
      if (window->IsTopLevel()) break;
    }
    return 0;
  }
};

TEST_F(RealUseTest, SelectionStaysOnItsMessagesThroughFiltersAndLeavesWithTheFolder) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  OpenPersonalFolder();
  // Two messages selected; the filter keeps only the second one, at another row.
  const wxString subject = list().GetItemText(40, 0);
  list().Select(3);
  list().Select(40);
  PumpFor(200ms);
  const std::vector<int32_t> chosen = panel().GetSelectedMessageIndices();
  ASSERT_EQ(chosen.size(), 2u);
  Search(subject);
  ASSERT_LT(list().GetItemCount(), 40);
  PumpFor(200ms);
  EXPECT_EQ(panel().GetSelectedMessageIndices(), std::vector<int32_t>{chosen[1]});
  ASSERT_EQ(SelectedRows().size(), 1u);
  EXPECT_EQ(list().GetItemText(SelectedRows()[0], 0), subject);
  EXPECT_EQ(panel().previewedMessage(), chosen[1]);
  // The search cleared: the message is back at its own row, the other one stays unselected.
  Search(L"");
  EXPECT_EQ(SelectedRows(), std::vector<long>{40});
  EXPECT_EQ(panel().GetSelectedMessageIndices(), std::vector<int32_t>{chosen[1]});
  // A search that lists none of them empties the selection and the preview.
  Search(L"no message has this subject");
  EXPECT_TRUE(panel().GetSelectedMessageIndices().empty());
  EXPECT_FALSE(panel().previewedMessage().has_value());
  Search(L"");
  EXPECT_TRUE(SelectedRows().empty());
  // Only what is selected is counted for export, not the row that merely has the focus.
  EXPECT_EQ(panel().GetSelectedMessageIndices().size(), 0u);
  // A folder switch clears the preview.
  list().Select(1);
  PumpFor(200ms);
  ASSERT_TRUE(panel().previewedMessage().has_value());
  wxTreeCtrl& tree = *panel().tree();
  tree.SelectItem(FindFolderItem(tree, L"Systems ("));
  PumpFor(200ms);
  EXPECT_FALSE(panel().previewedMessage().has_value());
  EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(RealUseTest, KeysMoveInTheListToggleFoldersAndKeepFieldsToThemselves) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  OpenPersonalFolder();
  frame_->Raise();
  list().SetFocus();
  list().Select(0);
  list().Focus(0);
  PumpFor(200ms);
  Key(WXK_DOWN);
  EXPECT_EQ(list().GetFocusedItem(), 1);
  Key(WXK_END);
  EXPECT_EQ(list().GetFocusedItem(), 46);
  Key(WXK_HOME);
  EXPECT_EQ(list().GetFocusedItem(), 0);
  Key(WXK_PAGEDOWN);
  EXPECT_GT(list().GetFocusedItem(), 1);
  // Ctrl+A in the list selects every row; Escape leaves the window open.
  Key('A', wxMOD_CONTROL);
  EXPECT_EQ(list().GetSelectedItemCount(), 47);
  Key(WXK_ESCAPE);
  EXPECT_TRUE(frame_->IsShown());

  // In the search field Ctrl+A selects its text, not the rows; Enter searches.
  list().Select(0);
  for (long row = 1; row < list().GetItemCount(); ++row) list().Select(row, false);
  auto& search = dynamic_cast<wxTextCtrl&>(Control(ids::kSearchEdit));
  search.SetFocus();
  search.ChangeValue(list().GetItemText(5, 0));
  search.SetInsertionPointEnd();
  PumpFor(100ms);
  Key('A', wxMOD_CONTROL);
  long from = 0;
  long to = 0;
  search.GetSelection(&from, &to);
  EXPECT_EQ(to - from, search.GetLastPosition());
  EXPECT_LE(list().GetSelectedItemCount(), 1);
  Key(WXK_RETURN);
  EXPECT_LT(list().GetItemCount(), 47);

  // Space flips the chosen folder's check box.
  wxTreeCtrl& tree = *panel().tree();
  tree.SetFocus();
  PumpFor(100ms);
  const int before = panel().CheckedFolders().size();
  Key(WXK_SPACE);
  EXPECT_EQ(static_cast<int>(panel().CheckedFolders().size()), before - 1);
  Key(WXK_SPACE);
  EXPECT_EQ(static_cast<int>(panel().CheckedFolders().size()), before);
}

// Ctrl+A keeps the clicked row's message in the preview, not the first row's out of view.
TEST_F(RealUseTest, CtrlAKeepsTheClickedRowInThePreview) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  OpenPersonalFolder();
  frame_->Raise();
  const long clicked = 40;
  list().EnsureVisible(clicked);
  PumpFor(200ms);
  wxRect row;
  ASSERT_TRUE(list().GetItemRect(clicked, row));
  ClickAt(list(), wxPoint(row.x + 40, row.y + row.height / 2));
  const std::optional<int32_t> message = panel().GetSelectedRowIndices().empty()
                                             ? std::nullopt
                                             : std::optional(panel().GetSelectedRowIndices()[0]);
  ASSERT_TRUE(message.has_value());
  ASSERT_TRUE(PumpUntil([&] { return panel().previewedMessage() == message; }, 10s));
  Key('A', wxMOD_CONTROL);
  EXPECT_EQ(list().GetSelectedItemCount(), 47);
  PumpFor(300ms);
  EXPECT_EQ(panel().previewedMessage(), message);
  // A plain click on another row shows that row's message.
  ASSERT_TRUE(list().GetItemRect(clicked - 1, row));
  ClickAt(list(), wxPoint(row.x + 40, row.y + row.height / 2));
  EXPECT_TRUE(PumpUntil([&] { return panel().previewedMessage() != message; }, 10s));
}

// A field shows its selection in the selection colour only while it holds the focus.
TEST_F(RealUseTest, AFieldShowsItsSelectionOnlyWhileFocused) {
  MakeWindow();
  frame_->Raise();
  auto& search = dynamic_cast<wxTextCtrl&>(Control(ids::kSearchEdit));
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const auto highlighted = [&] {
    const wxImage image = ScreenImage(search.GetScreenRect());
    int pixels = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
      for (int x = 0; x < image.GetWidth(); ++x) {
        pixels += std::abs(image.GetRed(x, y) - highlight.Red()) + std::abs(image.GetGreen(x, y) - highlight.Green()) +
                      std::abs(image.GetBlue(x, y) - highlight.Blue()) < 24;
      }
    }
    return pixels;
  };
  search.SetFocus();
  search.ChangeValue(L"selected words");
  search.SelectAll();
  PumpFor(200ms);
  EXPECT_GT(highlighted(), 50);
  Key(WXK_TAB);
  PumpFor(200ms);
  EXPECT_LT(highlighted(), 10);
}

// The destination's list opens with Alt+Down; the arrows alone never put one of its entries
// over a typed path.
TEST_F(RealUseTest, DestinationKeepsATypedPathOnUpAndDown) {
  MakeWindow();
  frame_->Raise();
  auto& destination = dynamic_cast<wxComboBox&>(Control(ids::kDestination));
  ASSERT_GE(destination.GetCount(), 1u);
  const wxString typed = (runtime_.path() / "typed").wstring();
  destination.SetFocus();
  destination.ChangeValue(typed);
  destination.SetInsertionPointEnd();
  PumpFor(100ms);
  for (int key : {WXK_UP, WXK_DOWN, WXK_DOWN, WXK_PAGEUP, WXK_PAGEDOWN}) {
    Key(key);
    EXPECT_EQ(destination.GetValue(), typed) << key;
  }
  int dropped = 0;
  destination.Bind(wxEVT_COMBOBOX_DROPDOWN, [&](wxCommandEvent& event) {
    ++dropped;
    event.Skip();
  });
  Key(WXK_DOWN, wxMOD_ALT);
  EXPECT_TRUE(PumpUntil([&] { return dropped == 1; }, 2s));
  Key(WXK_ESCAPE);
  EXPECT_EQ(destination.GetValue(), typed);
}

TEST_F(RealUseTest, TabWalksEveryControlInTheOrderTheWindowReads) {
  MakeWindow();
  frame_->Raise();
  panel().tree()->SetFocus();
  PumpFor(200ms);
  const std::vector<int>& order = MainWindowTabOrder();
  // Every control Tab must stop at. The toolkit stops once per group of radio buttons (at the
  // chosen one) and does not name the focus of a drop-down list, so those are looked at apart.
  std::vector<int> mustReach;
  for (int id : order) {
    wxWindow* control = frame_->content().FindWindow(id);
    if (control == nullptr || !control->IsShownOnScreen() || !control->IsEnabled() ||
        dynamic_cast<wxChoice*>(control) != nullptr) {
      continue;
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(control); radio != nullptr && !radio->GetValue()) continue;
    mustReach.push_back(id);
  }
  ASSERT_GT(mustReach.size(), 15u);
  std::vector<int> walked = {FocusedId()};
  for (int presses = 0; presses < 3 * static_cast<int>(order.size()) && walked.back() != order.back();
       ++presses) {
    Key(WXK_TAB);
    if (FocusedId() != 0 && FocusedId() != walked.back()) walked.push_back(FocusedId());
  }
  ASSERT_EQ(walked.back(), order.back()) << ::testing::PrintToString(walked);
  // In the window's reading order, and nothing left out.
  std::vector<std::size_t> positions;
  for (int id : walked) positions.push_back(std::find(order.begin(), order.end(), id) - order.begin());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << ::testing::PrintToString(walked);
  for (int id : mustReach) {
    EXPECT_NE(std::find(walked.begin(), walked.end(), id), walked.end()) << "not reached: " << id;
  }
}

TEST_F(RealUseTest, OpenButtonSaysWhatItOpensAndTheWindowKeepsItsSmallestSize) {
  MakeWindow();
  EXPECT_EQ(Label(ids::kAddFiles), L"Open PST...");
  frame_->ApplyLanguage();
  EXPECT_EQ(Label(ids::kAddFiles), L"Open PST...");
  // Each chooser is titled as the control that opens it.
  const auto chooserTitle = [&](int button) {
    BoxCatcher chooser(wxID_CANCEL);
    wxCommandEvent press(wxEVT_BUTTON, button);
    press.SetEventObject(&Control(button));
    Control(button).ProcessWindowEvent(press);
    return chooser.titles.size() == 1 ? chooser.titles[0] : wxString::Format("%zu choosers", chooser.titles.size());
  };
  EXPECT_EQ(chooserTitle(ids::kAddFiles), L"Open PST");
  EXPECT_EQ(chooserTitle(ids::kBrowse), L"Destination");
  frame_->SetSize(300, 200);
  PumpFor(200ms);
  EXPECT_GE(frame_->GetSize().GetWidth(), 1200);
  EXPECT_GE(frame_->GetSize().GetHeight(), 520);
}

TEST_F(RealUseTest, SecondStartDuringAnExportWaitsForItsEndThenOpens) {
  if (!fs::exists(kEnron) || !fs::exists(kOutlookOst)) GTEST_SKIP() << "fixtures missing";
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  const fs::path destination = runtime_.path() / "out";
  fs::create_directories(destination);
  dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(destination.wstring());
  BoxCatcher boxes;
  const int treeWidth = panel().tree()->GetSize().GetWidth();
  frame_->OnStart();
  ASSERT_TRUE(panel().IsExporting());
  // The hand-off arrives before any event of the export ran.
  frame_->RoutePath(kOutlookOst);
  EXPECT_TRUE(panel().IsExporting());
  ASSERT_TRUE(frame_->heldPath().has_value());
  // The status line says so.
  EXPECT_EQ(Label(ids::kStatusText), kOutlookOst.filename().wstring() + L" opens when the export ends.");
  wxWindow& status = Control(ids::kStatusText);
  EXPECT_GE(status.GetSize().GetWidth(), status.GetTextExtent(status.GetLabel()).GetWidth());
  // The destination and its browse button are greyed together; the tree keeps its width.
  EXPECT_FALSE(Control(ids::kDestination).IsEnabled());
  EXPECT_FALSE(Control(ids::kBrowse).IsEnabled());
  EXPECT_EQ(panel().tree()->GetSize().GetWidth(), treeWidth);
  EXPECT_EQ(panel().archive().path, kEnron);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.messages.empty(); }, 60s));
  EXPECT_TRUE(boxes.messages[0].EndsWith(L" attachments extracted to:\r\n" + destination.wstring()))
      << boxes.messages[0];
  ASSERT_TRUE(PumpUntil([&] { return panel().archive().path == kOutlookOst && !frame_->IsOpening(); }, 60s));
  EXPECT_FALSE(frame_->heldPath().has_value());
}

TEST_F(RealUseTest, RelativeMailboxOpensWithItsFolderKnownAndAFileIsNoDestination) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  const fs::path before = fs::current_path();
  fs::current_path(kEnron.parent_path());
  MakeWindow(kEnron.filename().wstring());
  fs::current_path(before);
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  EXPECT_TRUE(panel().archive().path.is_absolute());
  EXPECT_TRUE(fs::equivalent(panel().archive().path, kEnron));
  dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(L"Overwrite original files");
  EXPECT_TRUE(fs::equivalent(panel().GetOutputFolder(), kEnron.parent_path()));

  const fs::path file = runtime_.path() / "a file";
  std::ofstream(file) << "x";
  dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(file.wstring());
  BoxCatcher boxes;
  frame_->OnStart();
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_EQ(boxes.messages[0], L"The destination is a file, not a folder:\r\n" + file.wstring());
  EXPECT_FALSE(panel().IsExporting());
}

TEST_F(RealUseTest, TerminationSignalClosesAsExitDoesAndSavesTheDestination) {
  MakeWindow();
  const wxString folder = runtime_.path().wstring();
  dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(folder);
  std::raise(SIGTERM);
  ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, 30s));
  frame_ = nullptr;
  // The handlers are given back with the window.
  struct sigaction now = {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  MakeWindow();
  EXPECT_EQ(dynamic_cast<wxComboBox&>(Control(ids::kDestination)).GetValue(), folder);
}

TEST_F(RealUseTest, ClosingDuringAnExportStopsItCleanly) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  const fs::path destination = runtime_.path() / "closing";
  fs::create_directories(destination);
  dynamic_cast<wxComboBox&>(Control(ids::kDestination)).SetValue(destination.wstring());
  BoxCatcher boxes;
  frame_->OnStart();
  ASSERT_TRUE(panel().IsExporting());
  frame_->Close();
  ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, 30s));
  frame_ = nullptr;
  PumpFor(300ms);
  EXPECT_TRUE(boxes.messages.empty());  // no result box for a window that is gone
}

}  // namespace

namespace {

using namespace xvfbtest;
using namespace std::chrono_literals;

// Run by its own test entry with GDK_SCALE=2 on a small screen; skipped otherwise.
class ScaledScreenTest : public MainWindowTest {};

TEST_F(ScaledScreenTest, WindowFitsTheScreenAndItsIconsFollowTheScale) {
  const char* scale = std::getenv("GDK_SCALE");
  if (scale == nullptr || std::string(scale) != "2") GTEST_SKIP() << "needs GDK_SCALE=2";
  if (!std::filesystem::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  PumpFor(300ms);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(screen.Contains(frame_->GetScreenRect()))
      << frame_->GetScreenRect().GetWidth() << "x" << frame_->GetScreenRect().GetHeight();
  EXPECT_LE(frame_->GetMinSize().GetWidth(), screen.GetWidth());
  EXPECT_LE(frame_->GetMinSize().GetHeight(), screen.GetHeight());
  // Icons in the window's own pixels: the toolkit doubles them once, not twice.
  int width = 0;
  int height = 0;
  ASSERT_NE(frame_->panel().tree()->GetImageList(), nullptr);
  frame_->panel().tree()->GetImageList()->GetSize(0, width, height);
  EXPECT_EQ(wxSize(width, height), frame_->FromDIP(wxSize(24, 20)));
  SaveScreenshot(*frame_, ScreenshotPath("main-window-scale2.png"));
}

// On a screen smaller than the window's design (683 x 384 at scale 2, 1024 x 600): the window
// stays inside the screen, and each control Tab reaches is scrolled into view.
TEST_F(ScaledScreenTest, EveryControlIsReachedByTabInsideTheScreen) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  if (screen.GetWidth() >= 1200 && screen.GetHeight() >= 700) GTEST_SKIP() << "needs a small screen";
  if (!std::filesystem::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  frame_->Raise();
  PumpFor(300ms);
  EXPECT_TRUE(screen.Contains(frame_->GetScreenRect()));
  EXPECT_LE(frame_->GetMinSize().GetWidth(), screen.GetWidth());
  EXPECT_LE(frame_->GetMinSize().GetHeight(), screen.GetHeight());
  wxWindow* view = frame_->content().GetParent();
  const std::vector<int>& order = MainWindowTabOrder();
  frame_->panel().tree()->SetFocus();
  PumpFor(200ms);
  std::vector<int> reached;
  for (int presses = 0; presses < 3 * static_cast<int>(order.size()); ++presses) {
    wxWindow* focus = wxWindow::FindFocus();
    while (focus != nullptr && focus->GetParent() != &frame_->content()) focus = focus->GetParent();
    if (focus != nullptr && (reached.empty() || reached.back() != focus->GetId())) {
      reached.push_back(focus->GetId());
      const wxRect rect = focus->GetScreenRect();
      EXPECT_TRUE(screen.Contains(rect)) << "control " << focus->GetId() << " at " << rect.x << ","
                                         << rect.y << " " << rect.width << "x" << rect.height;
      EXPECT_TRUE(view->GetScreenRect().Contains(rect)) << "control " << focus->GetId();
      // Big enough to be used: a list or tree shows rows, a field its text.
      EXPECT_GE(rect.width, 24) << "control " << focus->GetId();
      EXPECT_GE(rect.height, 14) << "control " << focus->GetId();
    }
    if (!reached.empty() && reached.back() == order.back()) break;
    wxUIActionSimulator input;
    input.Char(WXK_TAB);
    PumpFor(150ms);
  }
  EXPECT_EQ(reached.back(), order.back()) << ::testing::PrintToString(reached);
  EXPECT_GT(reached.size(), 15u);
  SaveScreenshot(*frame_, ScreenshotPath("main-window-small-screen.png"));
}

}  // namespace
