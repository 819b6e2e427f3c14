// The preview across mailboxes: once another mailbox has opened, by a second start's hand-over
// or by Open PST..., the preview is blank or shows a message of the new mailbox, never the
// message of the mailbox before.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/webview.h>

#include <dlfcn.h>
#include <glib.h>

#include "shell/window/export_panel.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/letters_mailbox.h"
#include "tests/shell/window/preview_web_view.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

// The toolkit's calls on a file chooser's widget, from the toolkit the window has loaded (its
// headers are not part of the build).
struct ChooserCalls {
  ChooserCalls()
      : select(reinterpret_cast<int (*)(void*, const char*)>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_select_filename"))),
        selected(reinterpret_cast<char* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filename"))),
        respond(reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"))) {}
  bool loaded() const { return select != nullptr && selected != nullptr && respond != nullptr; }
  static constexpr int kAccept = -3;  // the Open button's response

  int (*select)(void* chooser, const char* file);
  char* (*selected)(void* chooser);
  void (*respond)(void* dialog, int response);
};

// Picks a file in the file chooser as a user does: the chooser shows, the file is selected
// in it, and its Open button is pressed once the selection holds the file.
class ChooserAnswer : public wxModalDialogHook {
 public:
  explicit ChooserAnswer(fs::path path) : path_(std::move(path)) { Register(); }
  ~ChooserAnswer() override {
    if (source_ != 0) g_source_remove(source_);
    Unregister();
  }
  int choosers = 0;
  const ChooserCalls calls;

 protected:
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<wxFileDialog*>(dialog) == nullptr || !calls.loaded()) return wxID_CANCEL;
    // The chooser's own modal loop enters again.
    if (chooser_ == dialog->m_widget) return wxID_NONE;
    ++choosers;
    chooser_ = dialog->m_widget;
    calls.select(chooser_, path_.c_str());
    source_ = g_timeout_add(50, &ChooserAnswer::AcceptOnceSelected, this);
    return wxID_NONE;
  }
  void Exit(wxDialog*) override { chooser_ = nullptr; }

 private:
  static gboolean AcceptOnceSelected(gpointer self) {
    auto* answer = static_cast<ChooserAnswer*>(self);
    if (answer->chooser_ == nullptr) {
      answer->source_ = 0;
      return G_SOURCE_REMOVE;
    }
    char* selected = answer->calls.selected(answer->chooser_);
    const bool holdsFile = selected != nullptr && answer->path_ == selected;
    g_free(selected);
    if (!holdsFile) return G_SOURCE_CONTINUE;
    answer->source_ = 0;
    answer->calls.respond(answer->chooser_, ChooserCalls::kAccept);
    return G_SOURCE_REMOVE;
  }

  fs::path path_;
  void* chooser_ = nullptr;
  guint source_ = 0;
};

class OtherMailboxPreviewTest : public MainWindowTest {
 protected:
  void SetUp() override {
    first_ = runtime_.path() / "first.pst";
    second_ = runtime_.path() / "second.pst";
    pstwriter::WriteMailboxFile(first_, Letters({"First mailbox one", "First mailbox two"}),
                                pstwriter::StoreKeyFromSeed(71));
    pstwriter::WriteMailboxFile(second_, Letters({"Second mailbox one", "Second mailbox two"}),
                                pstwriter::StoreKeyFromSeed(72));
    MakeWindow();
    ASSERT_TRUE(frame_->previewHost().HasWindow());
    dynamic_cast<wxCheckBox&>(*frame_->content().FindWindow(ids::kOnlyWithAttach)).SetValue(false);
    ASSERT_TRUE(OpenAndChooseFolder(first_, [](wxTreeCtrl& tree) { return FindFolderItem(tree, L"Letters ("); }));
    frame_->panel().ApplyFilters();
    ASSERT_TRUE(PumpUntil([this] { return frame_->list().GetItemCount() == 2; }));
  }

  wxWebView& View() { return PreviewWebView(*frame_); }
  bool ViewSettled() { return !View().IsBusy(); }

  // A click on the row of the first mailbox, and its page shown in the view.
  void PreviewFirstRow() {
    CThumbsListCtrl& list = frame_->list();
    wxRect rect;
    ASSERT_TRUE(list.GetItemRect(0, rect));
    ClickAt(list, wxPoint(rect.x + 40, rect.y + rect.height / 2));
    const wxString subject = list.GetItemText(0, 0);
    ASSERT_TRUE(subject.StartsWith(L"First mailbox")) << subject;
    ASSERT_TRUE(PumpUntil([&] { return View().GetCurrentTitle() == subject && ViewSettled(); }, 20s))
        << View().GetCurrentTitle();
  }

  // Once the open of second_ has ended and its folder is listed, and the view has settled:
  // nothing of the first mailbox is in the preview.
  void ExpectNothingOfTheFirstMailbox() {
    ASSERT_TRUE(PumpUntil([this] { return !frame_->IsOpening() && frame_->panel().archive().path == second_; }, 60s));
    ASSERT_TRUE(PumpUntil([this] { return TreeCounted(TreeTexts(*frame_->panel().tree()).size()); }, 60s));
    PumpFor(500ms);
    ASSERT_TRUE(PumpUntil([this] { return ViewSettled(); }, 20s));
    EXPECT_EQ(frame_->list().GetFirstSelected(), -1);
    EXPECT_FALSE(frame_->panel().previewedMessage().has_value());
    EXPECT_TRUE(frame_->previewRequests().shownFolder().empty());
    // What the view holds: the blank page, nothing of the first mailbox's message.
    EXPECT_EQ(View().GetCurrentURL(), L"about:blank");
    EXPECT_FALSE(View().GetCurrentTitle().StartsWith(L"First mailbox")) << View().GetCurrentTitle();
    EXPECT_EQ(View().GetPageSource().Find(L"First mailbox"), wxNOT_FOUND) << View().GetPageSource();
  }

  fs::path first_;
  fs::path second_;
};

TEST_F(OtherMailboxPreviewTest, ASecondStartsHandOverLeavesNothingOfTheMailboxBefore) {
  PreviewFirstRow();
  // What the path pipe's server does with a second start's path.
  frame_->CallAfter([this] { frame_->RoutePath(second_); });
  ExpectNothingOfTheFirstMailbox();
}

TEST_F(OtherMailboxPreviewTest, OpenPstLeavesNothingOfTheMailboxBefore) {
  PreviewFirstRow();
  ChooserAnswer chooser(second_);
  wxCommandEvent press(wxEVT_BUTTON, ids::kAddFiles);
  wxWindow& open = *frame_->content().FindWindow(ids::kAddFiles);
  press.SetEventObject(&open);
  open.ProcessWindowEvent(press);
  ASSERT_TRUE(chooser.calls.loaded());
  ASSERT_EQ(chooser.choosers, 1);
  ExpectNothingOfTheFirstMailbox();
}

}  // namespace
