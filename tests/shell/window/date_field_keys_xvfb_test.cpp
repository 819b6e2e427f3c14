// A date field under a window manager with real key events, at both scales: its calendar
// opens with Alt+Down or a click and answers the keys (the arrows move the day, Return takes
// it, Escape closes it without a change, Tab leaves, a typed digit goes to the field), and
// the menus open with Alt and their letter from the field.
#include <gtest/gtest.h>

#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/menu.h>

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
    picker_ = dynamic_cast<wxDatePickerCtrl*>(frame_->content().FindWindow(ids::kDateFrom));
    ASSERT_NE(picker_, nullptr);
    for (wxWindow* child : picker_->GetChildren()) {
      if (auto* combo = dynamic_cast<wxComboCtrl*>(child)) combo_ = combo;
    }
    ASSERT_NE(combo_, nullptr);
    picker_->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent& event) {
      ++dateEvents_;
      event.Skip();
    });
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

  // Tab closes it and goes on to the next field.
  ASSERT_NO_FATAL_FAILURE(OpenCalendar(kMarch15));
  PressKey(WXK_UP);
  PressKey(WXK_TAB);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(picker_->GetValue().IsSameDate(kMarch15));
  wxWindow* focus = wxWindow::FindFocus();
  while (focus != nullptr && focus->GetParent() != &frame_->content()) focus = focus->GetParent();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->GetId(), ids::kDateTo);

  // A digit typed into the calendar goes to the field.
  ASSERT_NO_FATAL_FAILURE(OpenCalendar(kMarch15));
  PressKey('7');
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(combo_->GetTextCtrl()->GetValue().Contains(L"7"))
      << combo_->GetTextCtrl()->GetValue();
  EXPECT_EQ(dateEvents_, 1);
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
