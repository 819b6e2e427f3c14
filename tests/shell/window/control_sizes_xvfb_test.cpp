// The window's controls at their default size, also at twice the scale: the date pickers
// show a whole date and the progress bar is wide enough to follow.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>

#include "shell/window/main_window_layout.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

// The width of the part of a text field the toolkit writes its text in (inside its padding
// and frame); the field's whole width where the toolkit cannot tell.
int TextAreaWidth(wxTextCtrl& field) {
  struct Area {
    int x, y, width, height;
  };
  using TextArea = void (*)(void* entry, Area* area);
  static const auto textArea = reinterpret_cast<TextArea>(dlsym(RTLD_DEFAULT, "gtk_entry_get_text_area"));
  if (textArea == nullptr || field.GetHandle() == nullptr) return field.GetSize().GetWidth();
  Area area{};
  textArea(field.GetHandle(), &area);
  return area.width;
}

class ControlSizeTest : public MainWindowTest {
 protected:
  // The picker's text field, where the toolkit's picker has one.
  static wxTextCtrl* DateField(wxDatePickerCtrl& picker) {
    for (wxWindow* child : picker.GetChildren()) {
      if (auto* combo = dynamic_cast<wxComboCtrl*>(child)) return combo->GetTextCtrl();
    }
    return nullptr;
  }
};

TEST_F(ControlSizeTest, DatePickersShowAWholeDateAndTheProgressBarIsWideEnough) {
  if (!fs::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  MakeWindow(kEnron.wstring());
  ASSERT_TRUE(PumpUntil([this] { return TreeCounted(11); }));
  wxWindow& progress = *frame_->content().FindWindow(ids::kProgress);
  // On the screen's own size, then at the window's first size (wider than a small screen at
  // twice the scale, where the dates give way to the search).
  const window_layout::Size first = window_layout::InitialClientSize();
  for (const bool atFirstSize : {false, true}) {
    SCOPED_TRACE(atFirstSize ? "first size" : "screen size");
    if (atFirstSize) frame_->SetClientSize(first.width, first.height);
    PumpFor(200ms);
    EXPECT_GE(progress.GetSize().GetWidth(), frame_->FromDIP(window_layout::kProgressBarMinWidth));
    for (int id : {ids::kDateFrom, ids::kDateTo}) {
      auto& picker = dynamic_cast<wxDatePickerCtrl&>(*frame_->content().FindWindow(id));
      if (atFirstSize) {
        EXPECT_TRUE(picker.IsShown()) << id;
      }
      if (!picker.IsShown()) continue;
      // Two-digit day and month: the widest date of the picker's own format.
      picker.SetValue(wxDateTime(28, wxDateTime::Dec, 2026));
      PumpFor(50ms);
      wxTextCtrl* field = DateField(picker);
      if (field == nullptr) continue;  // a picker of the toolkit's own sizes itself
      const wxString date = field->GetValue();
      ASSERT_FALSE(date.empty());
      // The toolkit's text area inside the field's frame holds the whole text.
      const int textWidth = field->GetTextExtent(date).GetWidth();
      EXPECT_GE(TextAreaWidth(*field), textWidth)
          << date << " in a picker " << picker.GetSize().GetWidth() << " wide";
      EXPECT_LE(field->GetRect().GetRight(), picker.GetClientSize().GetWidth()) << date;
    }
  }
}

}  // namespace
