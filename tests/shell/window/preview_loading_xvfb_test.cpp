// The preview's place while the web engine starts: a note that the preview is loading stands
// there, drawn, until the web view has shown its first page, and again until the engine's first
// message page is on the screen, on the first click of a session and on one long after the
// start; without the engine's module the note goes and the box says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <glib-object.h>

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
// shown() before the window hears of it, and each note asked for to noteAsked().
class WatchedHost final : public PreviewHost {
 public:
  WatchedHost(std::unique_ptr<PreviewHost> engine, std::function<void()> starting,
              std::function<void(bool blank)> shown, std::function<void()> noteAsked)
      : engine_(std::move(engine)), starting_(std::move(starting)), shown_(std::move(shown)),
        noteAsked_(std::move(noteAsked)) {}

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
  void ShowLoadingNote(const std::wstring& note) override {
    noteAsked_();
    engine_->ShowLoadingNote(note);
  }
  bool LoadingNoteShown() const override { return engine_->LoadingNoteShown(); }
  void MoveTo(const wxRect& rect) override { engine_->MoveTo(rect); }
  bool HasWindow() const override { return engine_->HasWindow(); }
  wxWindow* window() const override { return engine_->window(); }
  const std::wstring& lastError() const override { return engine_->lastError(); }

 private:
  std::unique_ptr<PreviewHost> engine_;
  std::function<void()> starting_;
  std::function<void(bool blank)> shown_;
  std::function<void()> noteAsked_;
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
  bool noteShown = false;  // the window's note, or the view's
  bool viewShown = false;
};

// What happened to the preview's place, in order.
enum class PlaceEvent { kNoteAsked, kBlankShown, kMessageShown };

class PreviewLoadingTest : public MainWindowTest {
 protected:
  // Shows a window whose preview engine is the module at module, slowed down at its start.
  void ShowWindow(const fs::path& module) {
    MainFrameOptions options;
    options.startPipeServer = false;
    options.previewFactory = [this, module](PreviewHost::LinkOpener openLink) {
      return std::make_unique<WatchedHost>(MakeModulePreviewHost(module, std::move(openLink)),
                                           [this] { SeeThePlace(); },
                                           [this](bool blank) { SeeThePlaceAtPageShown(blank); },
                                           [this] { events_.push_back(PlaceEvent::kNoteAsked); });
    };
    frame_ = new CQuorvaleDlg(options);
    frame_->Show();
  }
  wxWindow* Note() { return frame_->content().FindWindow(ids::kPreviewLoading); }
  wxWindow* View() { return frame_->content().FindWindow(ids::kHtmlPreview); }
  bool NoteShown() {
    return (Note() != nullptr && Note()->IsShown()) || frame_->previewHost().LoadingNoteShown();
  }
  bool ViewShown() {
    wxWindow* view = View();
    return view != nullptr && view->IsShownOnScreen() && !NoteShown();
  }
  // Counts the view's frames from now on.
  void CountFrames() {
    auto* count = &frames_;
    g_signal_connect_after(PreviewWebView(*frame_).GetNativeBackend(), "draw",
                           G_CALLBACK(+[](void*, void*, gpointer frames) -> gboolean {
                             ++*static_cast<int*>(frames);
                             return FALSE;
                           }),
                           count);
  }
  // The view's place as the X server shows it.
  wxImage PlaceOnScreen() {
    const double scale = View()->GetContentScaleFactor();
    const wxRect rect = View()->GetScreenRect();
    return ScreenImage(wxRect(wxRound(rect.x * scale), wxRound(rect.y * scale),
                              wxRound(rect.width * scale), wxRound(rect.height * scale)));
  }
  // Opens a mailbox of two letters, showing both rows.
  void OpenLetters() {
    const fs::path mailbox = runtime_.path() / "letters.pst";
    pstwriter::WriteMailboxFile(mailbox, Letters({"Letter one", "Letter two"}), pstwriter::StoreKeyFromSeed(73));
    dynamic_cast<wxCheckBox&>(*frame_->content().FindWindow(ids::kOnlyWithAttach)).SetValue(false);
    ASSERT_TRUE(OpenAndChooseFolder(mailbox, [](wxTreeCtrl& tree) { return FindFolderItem(tree, L"Letters ("); }));
    frame_->panel().ApplyFilters();
    ASSERT_TRUE(PumpUntil([this] { return frame_->list().GetItemCount() == 2; }, 60s));
  }
  // Clicks the first row and checks that the note stood in the view's place until the message
  // was drawn, and that the view's next frame on the screen shows the message.
  void ExpectFirstMessageOnScreenWhenTheNoteGoes() {
    ASSERT_TRUE(PumpUntil([this] { return View() != nullptr; }, 60s));
    CountFrames();
    const std::size_t before = events_.size();
    ASSERT_NO_FATAL_FAILURE(Preview(0));
    ASSERT_TRUE(PumpUntil([&] { return std::count(events_.begin() + before, events_.end(), PlaceEvent::kMessageShown) > 0; }, 60s));
    const std::vector<PlaceEvent> events(events_.begin() + before, events_.end());
    const auto message = std::find(events.begin(), events.end(), PlaceEvent::kMessageShown);
    EXPECT_NE(std::find(events.begin(), message, PlaceEvent::kNoteAsked), message);
    // The frame that showed the message was the note's last.
    ASSERT_FALSE(pagesShown_.empty());
    EXPECT_FALSE(pagesShown_.back().noteShown);
    EXPECT_TRUE(ViewShown());
    const int frames = frames_;
    ASSERT_TRUE(PumpUntil([&] { return frames_ > frames; }, 60s));
    const wxImage place = PlaceOnScreen();
    ASSERT_TRUE(place.IsOk());
    // Neither an empty pane nor the note, which marks only the middle line: the message's
    // headers and text stand above and below it.
    const int band = place.GetHeight() * 2 / 5;
    EXPECT_GT(MarkedPixels(place), 0);
    EXPECT_GT(MarkedPixels(place.GetSubImage(wxRect(0, 0, place.GetWidth(), band))) +
                  MarkedPixels(place.GetSubImage(wxRect(0, place.GetHeight() - band, place.GetWidth(), band))),
              0);
  }

  std::vector<PlaceEvent> events_;
  int frames_ = 0;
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
    pagesShown_.push_back({blank, NoteShown(), View() != nullptr && View()->IsShown()});
    events_.push_back(blank ? PlaceEvent::kBlankShown : PlaceEvent::kMessageShown);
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

  // The view is made, but the engine shows nothing yet: the view draws the note until its
  // first page.
  ASSERT_TRUE(PumpUntil([this] { return ViewShown(); }, 60s));
  ASSERT_FALSE(pagesShown_.empty());
  EXPECT_TRUE(pagesShown_.front().blank);
  ASSERT_GE(events_.size(), 2u);
  EXPECT_EQ(events_[0], PlaceEvent::kNoteAsked);
  EXPECT_EQ(events_[1], PlaceEvent::kBlankShown);
  EXPECT_EQ(View()->GetRect(), seen_->rect);
}

TEST_F(PreviewLoadingTest, FirstClickOfASessionShowsTheNoteUntilTheMessageIsOnTheScreen) {
  ShowWindow(TAMBLET_PREVIEW_MODULE);
  ASSERT_NO_FATAL_FAILURE(OpenLetters());
  ASSERT_NO_FATAL_FAILURE(ExpectFirstMessageOnScreenWhenTheNoteGoes());

  // Later pages are shown by the view itself.
  const std::size_t before = events_.size();
  ASSERT_NO_FATAL_FAILURE(Preview(1));
  ASSERT_TRUE(PumpUntil([&] { return pagesShown_.size() > 0 && events_.size() > before && events_.back() == PlaceEvent::kMessageShown; }, 60s));
  EXPECT_EQ(std::count(events_.begin() + before, events_.end(), PlaceEvent::kNoteAsked), 0);
  EXPECT_TRUE(pagesShown_.back().viewShown);
  EXPECT_TRUE(ViewShown());
}

TEST_F(PreviewLoadingTest, ClickLongAfterTheStartShowsTheNoteUntilTheMessageIsOnTheScreen) {
  ShowWindow(TAMBLET_PREVIEW_MODULE);
  ASSERT_TRUE(PumpUntil([this] { return ViewShown(); }, 60s));
  // The engine has long been idle when the first row is clicked.
  PumpFor(3s);
  ASSERT_NO_FATAL_FAILURE(OpenLetters());
  PumpFor(2s);
  ASSERT_NO_FATAL_FAILURE(ExpectFirstMessageOnScreenWhenTheNoteGoes());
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
