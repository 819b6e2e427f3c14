// The tips of the folder tree's cut rows on a 1024 x 600 screen (at scale 1 and 2), the tree
// scrolled: the tip of the row under the pointer opens beside the pointer with the row's whole
// text, also after the pointer moved on over other cut rows while a tip was shown; the
// keyboard's tip is the focused row's; a modal box opening over a shown tip takes its place,
// with the focus on its button and its text unselected.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glib-object.h>

#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "shell/window/export_panel.h"
#include "shell/window/loaded_symbol.h"
#include "tests/shell/window/xvfb_support.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace xvfbtest;

constexpr int kFolders = 40;
// How far below the pointer a tip may open: the pointer's own height and a gap.
constexpr int kTipReach = 64;

class FolderTipTest : public MainWindowTest {
 public:
  static void SetUpTestSuite() {
    folder_ = new testsupport::ScratchRuntimeFolder;
    mailbox_ = folder_->path() / "long-folder-names.pst";
    // More folders than the tree shows, each named too long for it, with a message each.
    pstwriter::MailFolder top;
    for (int i = 0; i < kFolders; ++i) {
      pstwriter::MailFolder folder;
      folder.name = "Correspondence with the regional sales office number " + std::to_string(i);
      pstwriter::MailMessage message;
      message.subject = "Note " + std::to_string(i);
      folder.messages.push_back(message);
      top.folders.push_back(folder);
    }
    pstwriter::WriteMailboxFile(mailbox_, top, pstwriter::StoreKeyFromSeed(41));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

 protected:
  static inline testsupport::ScratchRuntimeFolder* folder_ = nullptr;
  static inline fs::path mailbox_;

  void SetUp() override {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    if (screen.GetWidth() != 1024 || screen.GetHeight() != 600) GTEST_SKIP() << "needs a 1024 x 600 screen";
  }
  wxTreeCtrl& tree() { return *frame_->panel().tree(); }
  // The rows shown cut, top to bottom, that the tree shows whole from top to bottom.
  std::vector<wxTreeItemId> CutRowsInView() {
    std::vector<wxTreeItemId> rows;
    for (wxTreeItemId item = tree().GetFirstVisibleItem(); item.IsOk(); item = tree().GetNextVisible(item)) {
      wxRect rect;
      if (tree().GetItemText(item) != WholeFolderRowText(tree(), item) && tree().GetBoundingRect(item, rect) &&
          rect.y >= 0 && rect.GetBottom() < tree().GetClientSize().GetHeight()) {
        rows.push_back(item);
      }
    }
    return rows;
  }
  // A point on a row's text, on the screen.
  wxPoint OnRow(const wxTreeItemId& item) {
    wxRect rect;
    tree().GetBoundingRect(item, rect, true);
    return tree().ClientToScreen(wxPoint(rect.x + std::min(rect.width / 2, 20), rect.y + rect.height / 2));
  }
  // The mailbox open with every folder counted and the tree scrolled to its end; rows are the
  // cut rows then in view, three at least.
  void OpenWithTreeScrolled(std::vector<wxTreeItemId>& rows) {
    MakeWindow(mailbox_.wstring());
    ASSERT_TRUE(PumpUntil([this] {
      const auto texts = TreeTexts(tree());
      return !frame_->IsOpening() && texts.size() > kFolders &&
             std::all_of(texts.begin(), texts.end(), [](const wxString& text) { return text.EndsWith(L")"); });
    }, 60s));
    frame_->Raise();
    wxTreeItemId last = tree().GetFirstVisibleItem();
    for (wxTreeItemId item = last; item.IsOk(); item = tree().GetNextVisible(item)) last = item;
    tree().EnsureVisible(last);
    PumpFor(200ms);
    ASSERT_GT(tree().GetScrollPos(wxVERTICAL), 0) << "the tree does not scroll";
    rows = CutRowsInView();
    ASSERT_GE(rows.size(), 3u);
  }
  // Once a tip with that text shows.
  static bool TipSays(const wxString& text) {
    return PumpUntil([&text] {
      const auto tip = ShownToolkitTip();
      return tip && tip->text == text;
    }, 20s);
  }
  // Once the tip of a row shows, where it stands against the pointer: it opens just below the
  // pointer and reaches across it.
  void ExpectTipBesidePointer(const wxTreeItemId& item) {
    const wxString whole = WholeFolderRowText(tree(), item);
    ASSERT_TRUE(TipSays(whole)) << "no tip of " << whole << "; shown: " << (ShownToolkitTip() ? ShownToolkitTip()->text : "none");
    const wxRect tip = ShownToolkitTip()->rect;
    const wxPoint pointer = wxGetMousePosition();
    EXPECT_GE(tip.y, pointer.y) << "the tip of " << whole << " covers the pointer";
    EXPECT_LE(tip.y, pointer.y + kTipReach) << "the tip of " << whole << " opens " << tip.y - pointer.y
                                            << " px below the pointer";
    EXPECT_TRUE(tip.x <= pointer.x && pointer.x <= tip.GetRight())
        << "the tip of " << whole << " stands at " << tip.x << ".." << tip.GetRight() << ", the pointer at "
        << pointer.x;
  }
};

TEST_F(FolderTipTest, OpensBesideThePointerWhereverItMovedOverCutRows) {
  std::vector<wxTreeItemId> rows;
  OpenWithTreeScrolled(rows);
  if (HasFatalFailure()) return;
  // The rows far enough apart that a tip left behind is seen.
  ASSERT_GT(OnRow(rows.back()).y - OnRow(rows.front()).y, 2 * kTipReach);

  wxUIActionSimulator input;
  input.MouseMove(OnRow(rows.back()));
  ExpectTipBesidePointer(rows.back());
  // Up over every row between, as a hand moves it, and back down.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    input.MouseMove(OnRow(*row));
    PumpFor(50ms);
  }
  ExpectTipBesidePointer(rows.front());
  for (const wxTreeItemId& row : rows) {
    input.MouseMove(OnRow(row));
    PumpFor(50ms);
  }
  ExpectTipBesidePointer(rows.back());
  // A jump to a row far away.
  input.MouseMove(OnRow(rows.front()));
  ExpectTipBesidePointer(rows.front());
  // Away from the tree, no tip.
  input.MouseMove(frame_->GetScreenRect().GetBottomRight() - wxPoint(30, 30));
  EXPECT_TRUE(PumpUntil([] { return !ShownToolkitTip(); }, 20s)) << "the tip stays once the pointer left";
}

// The keyboard's tip (Ctrl+F1) is the focused row's and follows the focus; a second Ctrl+F1
// hides it.
TEST_F(FolderTipTest, OfTheKeyboardIsTheFocusedRows) {
  std::vector<wxTreeItemId> rows;
  OpenWithTreeScrolled(rows);
  if (HasFatalFailure()) return;
  wxUIActionSimulator().MouseMove(frame_->GetScreenRect().GetBottomRight() - wxPoint(30, 30));
  tree().SetFocus();
  tree().SelectItem(rows.front());
  PumpFor(100ms);
  PressKey(WXK_F1, wxMOD_CONTROL);
  EXPECT_TRUE(TipSays(WholeFolderRowText(tree(), rows.front()))) << "no tip of the focused row";
  PressKey(WXK_DOWN);
  const wxTreeItemId next = tree().GetFocusedItem();
  ASSERT_NE(next, rows.front());
  ASSERT_NE(tree().GetItemText(next), WholeFolderRowText(tree(), next)) << "the next row is not cut";
  EXPECT_TRUE(TipSays(WholeFolderRowText(tree(), next))) << "the tip does not follow the focus";
  PressKey(WXK_F1, wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([] { return !ShownToolkitTip(); }, 20s)) << "Ctrl+F1 does not hide the tip";
}

// What a shown message box holds once it has the input.
struct ShownBox {
  bool tipShown = true;
  bool focusOnButton = false;
  bool textSelected = true;
};

// The box shown over the window until it is active and no tip is left (or the time is up),
// then what it holds, the box answered.
ShownBox ShowBoxAndLook(wxWindow& parent) {
  static const auto mapped = LoadedSymbol<int (*)(void*)>("gtk_widget_get_mapped");
  static const auto active = LoadedSymbol<int (*)(void*)>("gtk_window_is_active");
  static const auto focus = LoadedSymbol<void* (*)(void*)>("gtk_window_get_focus");
  static const auto area = LoadedSymbol<void* (*)(void*)>("gtk_message_dialog_get_message_area");
  static const auto children = LoadedSymbol<GList* (*)(void*)>("gtk_container_get_children");
  static const auto bounds = LoadedSymbol<int (*)(void*, int*, int*)>("gtk_label_get_selection_bounds");
  const auto isA = [](void* object, const char* type) {
    return object != nullptr && g_type_is_a(G_OBJECT_TYPE(object), g_type_from_name(type));
  };
  wxMessageDialog box(&parent, "The mailbox could not be opened.\nIt is not a mailbox file.", "Tamblet",
                      wxOK | wxICON_ERROR);
  ShownBox seen;
  int polls = 0;
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    void* widget = box.GetHandle();
    if (widget == nullptr) return;
    const bool settling = mapped(widget) == 0 || active(widget) == 0 || ShownToolkitTip().has_value();
    if (settling && ++polls < 400) return;
    poll.Stop();
    seen.tipShown = ShownToolkitTip().has_value();
    seen.focusOnButton = isA(focus(widget), "GtkButton");
    seen.textSelected = false;
    GList* labels = children(area(widget));
    for (GList* at = labels; at != nullptr; at = at->next) {
      int start = 0, end = 0;
      if (isA(at->data, "GtkLabel") && bounds(at->data, &start, &end) != 0) seen.textSelected = true;
    }
    g_list_free(labels);
    g_signal_emit_by_name(widget, "response", -5);  // GTK_RESPONSE_OK
  });
  poll.Start(50);
  box.ShowModal();
  return seen;
}

TEST_F(FolderTipTest, GoesUnderAModalBoxThatOpensWithItsButtonFocused) {
  std::vector<wxTreeItemId> rows;
  OpenWithTreeScrolled(rows);
  if (HasFatalFailure()) return;
  wxUIActionSimulator().MouseMove(OnRow(rows.back()));
  ASSERT_TRUE(TipSays(WholeFolderRowText(tree(), rows.back())));
  // A box of something that ended on its own, the pointer still on the row.
  const ShownBox box = ShowBoxAndLook(*frame_);
  EXPECT_FALSE(box.tipShown) << "the folder's tip stays up over the box";
  EXPECT_TRUE(box.focusOnButton) << "the box's button does not have the focus";
  EXPECT_FALSE(box.textSelected) << "the box opens with its text selected";
}

}  // namespace
