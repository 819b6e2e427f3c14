// A date field under a window manager with real key events, at both scales: its calendar
// opens with Alt+Down or a click and answers the keys (the arrows move the day, Return takes
// it, Escape closes it without a change, Tab and Shift+Tab leave forwards and backwards, a
// typed digit goes to the field), the list is filtered by exactly what the fields show, and
// the menus open with Alt and their letter from the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include <wx/calctrl.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/menu.h>

#include "shell/window/export_panel.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/window_ids.h"
#include "tests/shell/window/xvfb_support.h"

namespace {

namespace ids = window_ids;
using namespace std::chrono_literals;
using namespace xvfbtest;

const wxDateTime kMarch15(15, wxDateTime::Mar, 2024);

class DateFieldKeysTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MakeWindow();
    frame_->Raise();
    UseField(ids::kDateFrom);
  }
  // The keys go to the field of that id.
  void UseField(int id) {
    picker_ = dynamic_cast<wxDatePickerCtrl*>(frame_->content().FindWindow(id));
    ASSERT_NE(picker_, nullptr);
    combo_ = nullptr;
    for (wxWindow* child : picker_->GetChildren()) {
      if (auto* combo = dynamic_cast<wxComboCtrl*>(child)) combo_ = combo;
    }
    ASSERT_NE(combo_, nullptr);
    picker_->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent& event) {
      ++dateEvents_;
      event.Skip();
    });
  }
  int FocusedId() {
    const wxWindow* focus = FocusedChildOf(frame_->content());
    return focus != nullptr ? focus->GetId() : wxID_NONE;
  }
  // The field holding day, its text focused, its calendar opened by Alt+Down.
  void OpenCalendar(const wxDateTime& day) {
    picker_->SetValue(day);
    combo_->GetTextCtrl()->SetFocus();
    PumpFor(150ms);
    PressKey(WXK_DOWN, wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([this] { return combo_->IsPopupShown(); }, 5s));
  }
  wxDateTime CalendarDay() {
    return dynamic_cast<wxCalendarCtrl&>(*combo_->GetPopupControl()->GetControl()).GetDate();
  }
  bool Closed() {
    return PumpUntil([this] { return !combo_->IsPopupShown(); }, 2s);
  }

  wxDatePickerCtrl* picker_ = nullptr;
  wxComboCtrl* combo_ = nullptr;
  int dateEvents_ = 0;
};

TEST_F(DateFieldKeysTest, TheOpenCalendarAnswersTheKeys) {
  // The arrows move the day and leave the field as it was until Return takes the day.
  ASSERT_NO_FATAL_FAILURE(OpenCalendar(kMarch15));
  const wxString march15 = combo_->GetTextCtrl()->GetValue();
  for (int key : {WXK_RIGHT, WXK_RIGHT, WXK_DOWN, WXK_LEFT, WXK_UP, WXK_DOWN}) PressKey(key);
  EXPECT_TRUE(CalendarDay().IsSameDate(wxDateTime(23, wxDateTime::Mar, 2024))) << CalendarDay().FormatISODate();
  EXPECT_EQ(combo_->GetTextCtrl()->GetValue(), march15);
  EXPECT_EQ(dateEvents_, 0);
  PressKey(WXK_RETURN);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(picker_->GetValue().IsSameDate(wxDateTime(23, wxDateTime::Mar, 2024)));
  EXPECT_EQ(dateEvents_, 1);

  // Escape closes it without a change.
  ASSERT_NO_FATAL_FAILURE(OpenCalendar(kMarch15));
  PressKey(WXK_LEFT);
  PressKey(WXK_ESCAPE);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(picker_->GetValue().IsSameDate(kMarch15));
  EXPECT_EQ(dateEvents_, 1);
  EXPECT_TRUE(frame_->IsShown());

  // Tab closes it and goes on to the next field, Shift+Tab back to the one before.
  const std::pair<int, int> tabs[] = {{0, ids::kDateTo}, {wxMOD_SHIFT, ids::kDatePreset}};
  for (const auto& [modifiers, nextId] : tabs) {
    SCOPED_TRACE(modifiers);
    ASSERT_NO_FATAL_FAILURE(OpenCalendar(kMarch15));
    PressKey(WXK_UP);
    PressKey(WXK_TAB, modifiers);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(picker_->GetValue().IsSameDate(kMarch15));
    EXPECT_EQ(FocusedId(), nextId);
  }

  // A digit typed into the calendar goes to the field.
  ASSERT_NO_FATAL_FAILURE(OpenCalendar(kMarch15));
  PressKey('7');
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(combo_->GetTextCtrl()->GetValue().Contains(L"7"))
      << combo_->GetTextCtrl()->GetValue();
  EXPECT_EQ(dateEvents_, 1);
}

// Escape in the calendar of an empty field leaves it empty, and the list is always filtered by
// what the preset and the fields show, also after a field's text was cleared.
TEST_F(DateFieldKeysTest, TheListIsFilteredByWhatTheFieldsShow) {
  if (!std::filesystem::exists(kEnron)) GTEST_SKIP() << "fixture missing: " << kEnron;
  frame_->OpenArchive(kEnron);
  ASSERT_TRUE(ChosenFolderReadWhole(11));
  AttachmentExportPanel& panel = frame_->panel();
  CThumbsListCtrl& list = frame_->list();
  const long all = list.GetItemCount();
  ASSERT_GT(all, 0);
  auto& preset = dynamic_cast<wxChoice&>(*frame_->content().FindWindow(ids::kDatePreset));
  const auto listsAll = [&] {
    panel.ApplyFilters();  // as the next folder or mailbox is listed
    return list.GetItemCount() == all;
  };

  // A day before every message chosen in the "to" field's calendar lists none of them; "All
  // time" empties the field and lists them again.
  ASSERT_NO_FATAL_FAILURE(UseField(ids::kDateTo));
  ASSERT_NO_FATAL_FAILURE(OpenCalendar(wxDateTime(2, wxDateTime::Jan, 1990)));
  PressKey(WXK_LEFT);
  PressKey(WXK_RETURN);
  ASSERT_TRUE(Closed());
  const wxString dayText = combo_->GetTextCtrl()->GetValue();
  EXPECT_LT(list.GetItemCount(), all);
  EXPECT_EQ(preset.GetSelection(), 4);
  preset.SetSelection(0);
  panel.OnDatePresetChanged();
  EXPECT_EQ(list.GetItemCount(), all);
  EXPECT_TRUE(combo_->GetTextCtrl()->IsEmpty());

  // Escape in the empty field's calendar, which still holds that day: the field stays empty.
  combo_->GetTextCtrl()->SetFocus();
  PumpFor(150ms);
  PressKey(WXK_DOWN, wxMOD_ALT);
  ASSERT_TRUE(PumpUntil([this] { return combo_->IsPopupShown(); }, 5s));
  PressKey(WXK_ESCAPE);
  ASSERT_TRUE(Closed());
  EXPECT_TRUE(combo_->GetTextCtrl()->IsEmpty()) << combo_->GetTextCtrl()->GetValue();
  EXPECT_FALSE(picker_->GetValue().IsValid());
  EXPECT_EQ(preset.GetSelection(), 0);
  EXPECT_TRUE(listsAll());

  // The day typed into the field filters; its text cleared, nothing does.
  combo_->GetTextCtrl()->SetValue(dayText);
  PumpFor(150ms);
  EXPECT_LT(list.GetItemCount(), all);
  EXPECT_EQ(preset.GetSelection(), 4);
  combo_->GetTextCtrl()->SetValue(wxString());
  PumpFor(150ms);
  EXPECT_EQ(list.GetItemCount(), all);
  EXPECT_FALSE(picker_->GetValue().IsValid());
  EXPECT_TRUE(listsAll());
}

TEST_F(DateFieldKeysTest, ACalendarOpenedByAClickAnswersTheKeysToo) {
  picker_->SetValue(kMarch15);
  const wxSize size = combo_->GetClientSize();
  ClickAt(*combo_, wxPoint(size.GetWidth() - combo_->GetButtonSize().GetWidth() / 2, size.GetHeight() / 2));
  ASSERT_TRUE(PumpUntil([this] { return combo_->IsPopupShown(); }, 5s));
  PressKey(WXK_LEFT);
  PressKey(WXK_RETURN);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(picker_->GetValue().IsSameDate(wxDateTime(14, wxDateTime::Mar, 2024)));
  EXPECT_EQ(dateEvents_, 1);
}

TEST_F(DateFieldKeysTest, MenusOpenWithTheirLettersFromTheField) {
  int menusOpened = 0;
  frame_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    ++menusOpened;
    event.Skip();
  });
  for (const int letter : {'F', 'V', 'H'}) {
    combo_->GetTextCtrl()->SetFocus();
    PumpFor(150ms);
    const int before = menusOpened;
    PressKey(letter, wxMOD_ALT);
    EXPECT_GT(menusOpened, before) << static_cast<char>(letter);
    PressKey(WXK_ESCAPE);
    PressKey(WXK_ESCAPE);
  }
}

}  // namespace
