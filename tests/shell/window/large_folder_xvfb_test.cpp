// The message list over a folder of 100,000 messages: End, Ctrl+End, PageDown, End in the
// thumbnails view and the scroll bar at the bottom reach the folder's last message, and the
// rows stay within their memory.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <wx/checkbox.h>
#include <wx/uiaction.h>

#include "shell/window/message_tile_view.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

constexpr int32_t kMessages = 100'000;

// The process's resident memory in KiB.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

class LargeFolderTest : public MainWindowTest {
 public:
  static void SetUpTestSuite() {
    // One folder of small messages without attachments.
    mailbox_ = new GeneratedMailbox("large-folder.pst", {13, 1, kMessages, 0, 512, false, false});
  }
  static void TearDownTestSuite() {
    delete mailbox_;
    mailbox_ = nullptr;
  }

  CThumbsListCtrl& list() { return frame_->list(); }

  // The large folder chosen, every message listed, its first page shown.
  void OpenLargeFolder() {
    MakeWindow();
    dynamic_cast<wxCheckBox&>(*frame_->content().FindWindow(ids::kOnlyWithAttach)).SetValue(false);
    ASSERT_TRUE(OpenAndChooseFolder(mailbox_->path(),
                                    [](wxTreeCtrl& tree) { return FindFolderWithCount(tree, kMessages); }));
    ASSERT_LT(list().GetItemCount(), kMessages);  // the first page only
    frame_->Raise();
    list().SetFocus();
    list().Select(0);
    list().Focus(0);
    PumpFor(200ms);
  }
  void Key(int keyCode, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator input;
    input.Char(keyCode, modifiers);
    PumpFor(50ms);
  }
  void ChooseView(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    frame_->GetEventHandler()->ProcessEvent(command);
    PumpFor(200ms);
  }
  bool LastRowShown() {
    const long count = list().GetItemCount();
    return count == kMessages && list().GetTopItem() + list().GetCountPerPage() >= count;
  }

  static inline GeneratedMailbox* mailbox_ = nullptr;
};

TEST_F(LargeFolderTest, EveryWayToTheEndReachesTheLastMessage) {
  struct Case {
    const char* name;
    std::function<void(LargeFolderTest&)> act;
    std::function<bool(LargeFolderTest&)> reached;
  };
  const auto lastSelected = [](LargeFolderTest& t) {
    return t.LastRowShown() && t.list().GetFocusedItem() == kMessages - 1 &&
           t.list().IsSelected(kMessages - 1);
  };
  const Case cases[] = {
      {"End", [](LargeFolderTest& t) { t.Key(WXK_END); }, lastSelected},
      {"Ctrl+End", [](LargeFolderTest& t) { t.Key(WXK_END, wxMOD_CONTROL); }, lastSelected},
      // Paging on never runs into the end of the rows read: they are all there.
      {"PageDown",
       [](LargeFolderTest& t) {
         // On past the rows of the first page.
         for (int press = 0; press < 30 && t.list().GetFocusedItem() < 100; ++press) {
           t.Key(WXK_PAGEDOWN);
         }
       },
       [](LargeFolderTest& t) {
         return t.list().GetItemCount() == kMessages && t.list().GetFocusedItem() > 8;
       }},
      // The tile view in the list's place reads on to the end as the list does.
      {"End in the thumbnails view",
       [](LargeFolderTest& t) {
         t.ChooseView(ids::kViewThumbnails);
         t.Key(WXK_END);
       },
       [](LargeFolderTest& t) {
         const MessageTileView& tiles = *t.list().tileView();
         return tiles.IsShown() && t.list().GetItemCount() == kMessages &&
                t.list().GetFocusedItem() == kMessages - 1 && t.list().IsSelected(kMessages - 1) &&
                !tiles.TileRect(kMessages - 1).IsEmpty();
       }},
      {"scroll bar at the bottom",
       [](LargeFolderTest& t) { t.list().EnsureVisible(t.list().GetItemCount() - 1); },
       [](LargeFolderTest& t) { return t.LastRowShown(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLargeFolder();
    if (HasFatalFailure()) return;
    const long residentBefore = ResidentKiB();
    c.act(*this);
    EXPECT_TRUE(PumpUntil([&] { return c.reached(*this); }, 60s))
        << list().GetItemCount() << " rows, from " << list().GetTopItem() << ", focus on "
        << list().GetFocusedItem();
    // 100,000 rows take some 35 MiB; a copy too many, or what carried the pages kept in the
    // heap, takes far more.
    EXPECT_LT(ResidentKiB() - residentBefore, 64 * 1024) << "KiB more for the rows";
    frame_->Close(true);
    PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, 10s);
    frame_ = nullptr;
  }
}

}  // namespace
