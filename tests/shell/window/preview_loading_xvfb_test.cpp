// The preview's place while the web engine starts: a note that the preview is loading stands
// there, drawn, until the web view has shown its first page, and again while the engine's first
// message page loads; without the engine's module the note goes and the box says why.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <wx/checkbox.h>
#include <wx/webview.h>

#include "shell/window/export_panel.h"
#include "shell/window/language_text.h"
#include "shell/window/main_frame.h"
#include "shell/window/preview_module.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/letters_mailbox.h"
#include "tests/shell/window/preview_web_view.h"
#include "tests/shell/window/xvfb_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

// Passes every call on to the engine's host. Its Create first runs starting(), as a slow
// engine start would keep the window waiting there; each page the view has shown is told to
// shown() before the window hears of it.
class WatchedHost final : public PreviewHost {
 public:
  WatchedHost(std::unique_ptr<PreviewHost> engine, std::function<void()> starting,
              std::function<void(bool blank)> shown)
      : engine_(std::move(engine)), starting_(std::move(starting)), shown_(std::move(shown)) {}

  bool Create(wxWindow* parent, const wxRect& rect, int id) override {
    starting_();
    return engine_->Create(parent, rect, id);
  }
  bool Navigate(const fs::path& page) override { return engine_->Navigate(page); }
  void NavigateBlank() override { engine_->NavigateBlank(); }
  void SetPageShownHandler(PageShownHandler handler) override {
    engine_->SetPageShownHandler([this, handler = std::move(handler)](bool blank) {
      shown_(blank);
      handler(blank);
    });
  }
  void MoveTo(const wxRect& rect) override { engine_->MoveTo(rect); }
  bool HasWindow() const override { return engine_->HasWindow(); }
  wxWindow* window() const override { return engine_->window(); }
  const std::wstring& lastError() const override { return engine_->lastError(); }

 private:
  std::unique_ptr<PreviewHost> engine_;
  std::function<void()> starting_;
  std::function<void(bool blank)> shown_;
};

// What the preview's place showed while the engine started.
struct PlaceWhileStarting {
  bool noteShown = false;
  wxString note;
  wxRect rect;
  bool noteDrawn = false;
};

// What the preview's place showed when the view had just shown a page, before the window
// heard of it.
struct PlaceAtPageShown {
  bool blank = false;
  bool noteShown = false;
  bool viewShown = false;
};

class PreviewLoadingTest : public MainWindowTest {
 protected:
  // Shows a window whose preview engine is the module at module, slowed down at its start.
  void ShowWindow(const fs::path& module) {
    MainFrameOptions options;
    options.startPipeServer = false;
    options.previewFactory = [this, module](PreviewHost::LinkOpener openLink) {
      return std::make_unique<WatchedHost>(MakeModulePreviewHost(module, std::move(openLink)),
                                           [this] { SeeThePlace(); },
                                           [this](bool blank) { SeeThePlaceAtPageShown(blank); });
    };
    frame_ = new CQuorvaleDlg(options);
    frame_->Show();
  }
  wxWindow* Note() { return frame_->content().FindWindow(ids::kPreviewLoading); }
  wxWindow* View() { return frame_->content().FindWindow(ids::kHtmlPreview); }
  bool ViewShown() {
    wxWindow* view = View();
    return view != nullptr && view->IsShownOnScreen() && Note() != nullptr && !Note()->IsShown();
  }
  // Clicks the row and waits until the view shows its message.
  void Preview(long row) {
    CThumbsListCtrl& list = frame_->list();
    wxRect rect;
    ASSERT_TRUE(list.GetItemRect(row, rect));
    ClickAt(list, wxPoint(rect.x + 40, rect.y + rect.height / 2));
    const wxString subject = list.GetItemText(row, 0);
    wxWebView& view = PreviewWebView(*frame_);
    ASSERT_TRUE(PumpUntil([&] { return view.GetCurrentTitle() == subject && !view.IsBusy(); }, 60s))
        << view.GetCurrentTitle();
  }

  std::optional<PlaceWhileStarting> seen_;
  std::vector<PlaceAtPageShown> pagesShown_;

 private:
  void SeeThePlace() {
    PlaceWhileStarting place;
    wxWindow* note = Note();
    if (note != nullptr) {
      // No events run while the engine starts: the note must be on the screen already.
      place.noteDrawn = MarkedPixels(*note) > 0;
      place.noteShown = note->IsShownOnScreen();
      place.note = note->GetLabel();
      place.rect = note->GetRect();
    }
    seen_ = place;
  }
  void SeeThePlaceAtPageShown(bool blank) {
    pagesShown_.push_back({blank, Note() != nullptr && Note()->IsShown(), View() != nullptr && View()->IsShown()});
  }
};

TEST_F(PreviewLoadingTest, NoteHoldsThePlaceUntilTheViewHasShownItsFirstPage) {
  ShowWindow(TAMBLET_PREVIEW_MODULE);
  ASSERT_TRUE(PumpUntil([this] { return frame_->previewHost().HasWindow(); }, 60s));
  ASSERT_TRUE(seen_.has_value());
  EXPECT_TRUE(seen_->noteShown);
  EXPECT_EQ(seen_->note, wxString(Text(L"PST_LOADING_PREVIEW")));
  EXPECT_TRUE(seen_->noteDrawn);
  EXPECT_GT(seen_->rect.GetWidth(), 80);
  EXPECT_GT(seen_->rect.GetHeight(), 80);

  // The view is made, but the engine shows nothing yet: the note stays until its first page.
  ASSERT_TRUE(PumpUntil([this] { return ViewShown(); }, 60s));
  ASSERT_FALSE(pagesShown_.empty());
  EXPECT_TRUE(pagesShown_.front().blank);
  EXPECT_TRUE(pagesShown_.front().noteShown);
  EXPECT_FALSE(pagesShown_.front().viewShown);
  EXPECT_EQ(View()->GetRect(), seen_->rect);
}

TEST_F(PreviewLoadingTest, NoteHoldsThePlaceWhileTheFirstMessagePageLoads) {
  const fs::path mailbox = runtime_.path() / "letters.pst";
  pstwriter::WriteMailboxFile(mailbox, Letters({"Letter one", "Letter two"}), pstwriter::StoreKeyFromSeed(73));
  ShowWindow(TAMBLET_PREVIEW_MODULE);
  ASSERT_TRUE(PumpUntil([this] { return ViewShown(); }, 60s));
  dynamic_cast<wxCheckBox&>(*frame_->content().FindWindow(ids::kOnlyWithAttach)).SetValue(false);
  ASSERT_TRUE(OpenAndChooseFolder(mailbox, [](wxTreeCtrl& tree) { return FindFolderItem(tree, L"Letters ("); }));
  frame_->panel().ApplyFilters();
  ASSERT_TRUE(PumpUntil([this] { return frame_->list().GetItemCount() == 2; }, 60s));

  const auto messagePagesShown = [this] {
    std::vector<PlaceAtPageShown> pages;
    for (const PlaceAtPageShown& page : pagesShown_) {
      if (!page.blank) pages.push_back(page);
    }
    return pages;
  };
  ASSERT_NO_FATAL_FAILURE(Preview(0));
  ASSERT_TRUE(PumpUntil([&] { return !messagePagesShown().empty(); }, 60s));
  // The engine's first message page came under the note, and the view took its place then.
  EXPECT_TRUE(messagePagesShown()[0].noteShown);
  EXPECT_FALSE(messagePagesShown()[0].viewShown);
  EXPECT_TRUE(PumpUntil([this] { return ViewShown(); }, 60s));

  // Later pages are shown by the view itself.
  ASSERT_NO_FATAL_FAILURE(Preview(1));
  ASSERT_TRUE(PumpUntil([&] { return messagePagesShown().size() == 2; }, 60s));
  EXPECT_FALSE(messagePagesShown()[1].noteShown);
  EXPECT_TRUE(messagePagesShown()[1].viewShown);
  EXPECT_TRUE(ViewShown());
}

TEST_F(PreviewLoadingTest, MissingModuleEndsTheNoteAndTheBoxSaysWhy) {
  testsupport::ScratchFolder scratch;
  const fs::path missing = scratch.path() / "tamblet_preview.so";
  BoxCatcher boxes;
  ShowWindow(missing);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.messages.empty(); }, 60s));
  ASSERT_TRUE(seen_.has_value());
  EXPECT_TRUE(seen_->noteShown);
  EXPECT_NE(boxes.messages.front().Find(wxString::FromUTF8(missing.string())), wxNOT_FOUND)
      << boxes.messages.front();
  PumpFor(200ms);
  EXPECT_FALSE(frame_->previewHost().HasWindow());
  ASSERT_NE(Note(), nullptr);
  EXPECT_FALSE(Note()->IsShown());
  EXPECT_EQ(boxes.messages.size(), 1u);
}

}  // namespace
