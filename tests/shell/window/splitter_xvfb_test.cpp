// The splitter between the folder tree and the message list on a 1024 x 600 screen (at scale 1
// and 2) with an OST open: it is seen, a press without a move keeps the tree's width, a drag moves it, and
// the tree never grows past what its rows need nor shrinks below showing each row's start and
// count.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/display.h>
#include <wx/uiaction.h>

#include "shell/window/export_panel.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

class SplitterTest : public MainWindowTest {
 protected:
  void SetUp() override {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    if (screen.GetWidth() != 1024 || screen.GetHeight() != 600) GTEST_SKIP() << "needs a 1024 x 600 screen";
    if (!fs::exists(kOutlookOst)) GTEST_SKIP() << "fixture missing: " << kOutlookOst;
  }
  wxWindow& Splitter() { return *frame_->content().FindWindow(ids::kSplitter); }
  int TreeWidth() { return frame_->panel().tree()->GetSize().GetWidth(); }
  // The splitter's middle pressed through the X server, moved by dx, released.
  void Drag(int dx) {
    wxUIActionSimulator input;
    const wxPoint start = Splitter().ClientToScreen(wxPoint(Splitter().GetClientSize().GetWidth() / 2,
                                                            Splitter().GetClientSize().GetHeight() / 2));
    input.MouseMove(start);
    PumpFor(50ms);
    input.MouseDown();
    PumpFor(50ms);
    for (int step = 1; step <= 4; ++step) {
      input.MouseMove(start + wxPoint(dx * step / 4, 0));
      PumpFor(50ms);
    }
    input.MouseUp();
    PumpFor(150ms);
  }
  // How far the widest row reaches, and whether every row shows at least the start of its
  // text ("Inbox (9)" wide, or all of a shorter text).
  std::pair<int, bool> Rows() {
    wxTreeCtrl& tree = *frame_->panel().tree();
    const int start = tree.GetTextExtent(L"Inbox (9)").GetWidth();
    int widest = 0;
    bool startsShown = true;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
           item = tree.GetNextChild(parent, cookie)) {
        wxRect rect;
        if (tree.GetBoundingRect(item, rect, true)) {
          const int left = tree.CalcUnscrolledPosition(rect.GetTopLeft()).x;
          widest = std::max(widest, left + rect.GetWidth());
          if (left + std::min(rect.GetWidth(), start) > tree.GetClientSize().GetWidth()) {
            startsShown = false;
          }
        }
        walk(item);
      }
    };
    walk(tree.GetRootItem());
    return {widest, startsShown};
  }
  // Each row, with what it shows, that does not show its count whole in the tree's client area,
  // or shows its text cut without the start of its name or without the whole text as its tip;
  // and how many rows show their text cut.
  std::pair<std::vector<std::string>, int> RowsCut() {
    wxTreeCtrl& tree = *frame_->panel().tree();
    std::vector<std::string> faults;
    int cut = 0;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
           item = tree.GetNextChild(parent, cookie)) {
        const wxString shown = tree.GetItemText(item);
        const wxString whole = WholeFolderRowText(tree, item);
        const wxString count = whole.Mid(whole.rfind(L" ("));
        const wxString nameShown = shown.Left(shown.length() - count.length());
        wxRect rect;
        const bool inside = tree.GetBoundingRect(item, rect, true) &&
                            rect.GetRight() < tree.GetClientSize().GetWidth();
        const bool nameStart = nameShown.EndsWith(L"\u2026") && nameShown.length() > 1 &&
                               whole.StartsWith(nameShown.Left(nameShown.length() - 1));
        // A cut row's tip is its whole text; a whole row has none.
        const std::optional<wxString> tip = FolderRowTipText(tree, item);
        const bool rightTip = shown != whole ? tip == whole : !tip;
        if (shown != whole) ++cut;
        if (!inside || !shown.EndsWith(count) || !rightTip || (shown != whole && !nameStart)) {
          faults.push_back((shown + L" of " + whole).utf8_string());
        }
        walk(item);
      }
    };
    walk(tree.GetRootItem());
    return {faults, cut};
  }
};

TEST_F(SplitterTest, IsSeenMovesAndKeepsTheTreeToWhatItsRowsNeed) {
  MakeWindow(kOutlookOst.wstring());
  ASSERT_TRUE(PumpUntil([this] {
    const auto texts = TreeTexts(*frame_->panel().tree());
    return !frame_->IsOpening() && !texts.empty() &&
           std::all_of(texts.begin(), texts.end(), [](const wxString& text) { return text.EndsWith(L")"); });
  }, 60s));
  frame_->Raise();
  // The focus ring of the list lies clear of the splitter.
  frame_->list().SetFocus();
  PumpFor(300ms);
  // A line down the splitter at the least.
  EXPECT_GE(MarkedPixels(Splitter()), Splitter().GetSize().GetHeight() * Splitter().GetContentScaleFactor())
      << "the splitter is not seen";
  const int opened = TreeWidth();
  EXPECT_LT(opened, frame_->list().GetSize().GetWidth());
  EXPECT_TRUE(Rows().second) << "a row's start is cut at " << opened;

  // A press without a move leaves the tree as it is, also once the window is laid out anew.
  Drag(0);
  frame_->SendSizeEvent();
  PumpFor(200ms);
  EXPECT_EQ(TreeWidth(), opened);
  // A drag moves the splitter with the mouse.
  Drag(40);
  EXPECT_EQ(TreeWidth(), opened + 40);
  Drag(-40);
  EXPECT_EQ(TreeWidth(), opened);
  // Far to the right the tree stops at what its rows need; far to the left at its least.
  Drag(600);
  const int widest = Rows().first;
  EXPECT_LE(TreeWidth(), widest + 60) << widest;
  EXPECT_LT(TreeWidth(), 600);
  EXPECT_EQ(RowsCut().second, 0) << "a row is cut at " << TreeWidth();
  Drag(-600);
  EXPECT_TRUE(Rows().second) << "a row's start is cut at " << TreeWidth();
  EXPECT_EQ(TreeWidth(), opened);
  // At its narrowest the tree shows the start of every name and every count whole.
  const auto [faults, cut] = RowsCut();
  EXPECT_TRUE(faults.empty()) << TreeWidth() << ": " << ::testing::PrintToString(faults);
  EXPECT_GT(cut, 0) << "no row is cut at " << TreeWidth();

  // The pointer over a cut row shows its whole text as the tree's tip; the tip goes with
  // its row when the tree is filled anew.
  wxTreeCtrl& tree = *frame_->panel().tree();
  std::optional<wxPoint> cutRow;
  std::function<void(const wxTreeItemId&)> findCut = [&](const wxTreeItemId& parent) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk() && !cutRow;
         item = tree.GetNextChild(parent, cookie)) {
      if (tree.GetItemText(item) != WholeFolderRowText(tree, item)) {
        tree.EnsureVisible(item);
        PumpFor(100ms);
        wxRect rect;
        if (tree.GetBoundingRect(item, rect, true)) {
          cutRow = tree.ClientToScreen(wxPoint(rect.x + std::min(rect.width / 2, 20), rect.y + rect.height / 2));
        }
      }
      findCut(item);
    }
  };
  findCut(tree.GetRootItem());
  ASSERT_TRUE(cutRow);
  wxUIActionSimulator().MouseMove(*cutRow);
  ASSERT_TRUE(PumpUntil([] { return ShownToolkitTip().has_value(); }, 20s)) << "no tip over a cut row";
  const wxString tipText = ShownToolkitTip()->text;
  EXPECT_TRUE(tipText.EndsWith(L")")) << tipText;
  frame_->OpenArchive(kEnron);
  ASSERT_TRUE(PumpUntil([this] { return !frame_->IsOpening() && frame_->panel().currentFolder() >= 0; }, 60s));
  EXPECT_TRUE(PumpUntil([&tipText] {
    const auto tip = ShownToolkitTip();
    return !tip || tip->text != tipText;
  }, 20s)) << "the tip of the mailbox before stays: " << tipText;
}

}  // namespace
