// The preview's place while the web engine starts: a note that the preview is loading stands
// there, drawn, until the web view takes its place; without the engine's module the note goes
// and the box says why.
#include <gtest/gtest.h>

#include <optional>

#include "shell/window/language_text.h"
#include "shell/window/main_frame.h"
#include "shell/window/preview_module.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

// Passes every call on to the engine's host; its Create first runs starting(), as a slow
// engine start would keep the window waiting there.
class SlowStartingHost final : public PreviewHost {
 public:
  SlowStartingHost(std::unique_ptr<PreviewHost> engine, std::function<void()> starting)
      : engine_(std::move(engine)), starting_(std::move(starting)) {}

  bool Create(wxWindow* parent, const wxRect& rect, int id) override {
    starting_();
    return engine_->Create(parent, rect, id);
  }
  void Navigate(const fs::path& page) override { engine_->Navigate(page); }
  void NavigateBlank() override { engine_->NavigateBlank(); }
  void MoveTo(const wxRect& rect) override { engine_->MoveTo(rect); }
  bool HasWindow() const override { return engine_->HasWindow(); }
  wxWindow* window() const override { return engine_->window(); }
  const std::wstring& lastError() const override { return engine_->lastError(); }

 private:
  std::unique_ptr<PreviewHost> engine_;
  std::function<void()> starting_;
};

// What the preview's place showed while the engine started.
struct PlaceWhileStarting {
  bool noteShown = false;
  wxString note;
  wxRect rect;
  bool noteDrawn = false;
};

class PreviewLoadingTest : public MainWindowTest {
 protected:
  // Shows a window whose preview engine is the module at module, slowed down at its start.
  void ShowWindow(const fs::path& module) {
    MainFrameOptions options;
    options.startPipeServer = false;
    options.previewFactory = [this, module](PreviewHost::LinkOpener openLink) {
      return std::make_unique<SlowStartingHost>(MakeModulePreviewHost(module, std::move(openLink)),
                                                [this] { SeeThePlace(); });
    };
    frame_ = new CQuorvaleDlg(options);
    frame_->Show();
  }
  wxWindow* Note() { return frame_->content().FindWindow(ids::kPreviewLoading); }

  std::optional<PlaceWhileStarting> seen_;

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
};

TEST_F(PreviewLoadingTest, NoteHoldsThePlaceUntilTheWebViewTakesIt) {
  ShowWindow(TAMBLET_PREVIEW_MODULE);
  ASSERT_TRUE(PumpUntil([this] { return frame_->previewHost().HasWindow(); }, 60s));
  ASSERT_TRUE(seen_.has_value());
  EXPECT_TRUE(seen_->noteShown);
  EXPECT_EQ(seen_->note, wxString(Text(L"PST_LOADING_PREVIEW")));
  EXPECT_TRUE(seen_->noteDrawn);
  EXPECT_GT(seen_->rect.GetWidth(), 80);
  EXPECT_GT(seen_->rect.GetHeight(), 80);

  ASSERT_NE(Note(), nullptr);
  EXPECT_FALSE(Note()->IsShown());
  wxWindow* view = frame_->content().FindWindow(ids::kHtmlPreview);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsShownOnScreen());
  EXPECT_EQ(view->GetRect(), seen_->rect);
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
