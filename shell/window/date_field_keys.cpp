#include "shell/window/date_field_keys.h"

#include <memory>

#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/textctrl.h>

namespace {

// The days an arrow moves the calendar's day by; 0 for other keys.
int DaysForKey(int keyCode) {
  switch (keyCode) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      return -1;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      return 1;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      return -7;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      return 7;
    default:
      return 0;
  }
}

wxComboCtrl* ComboOf(wxDatePickerCtrl& picker) {
  for (wxWindow* child : picker.GetChildren()) {
    if (auto* combo = dynamic_cast<wxComboCtrl*>(child)) return combo;
  }
  return nullptr;
}

class CalendarKeys {
 public:
  CalendarKeys(wxDatePickerCtrl& picker, wxComboCtrl& combo, wxCalendarCtrl& calendar)
      : picker_(picker), combo_(combo), calendar_(calendar) {}

  // The field's day when the calendar opened or a day was last chosen.
  void Remember(const wxDateTime& day) { opened_ = day; }

  void OnKeyDown(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (event.HasAnyModifiers() && !(code == WXK_TAB && event.GetModifiers() == wxMOD_SHIFT)) {
      event.Skip();
      return;
    }
    if (const int days = DaysForKey(code); days != 0) {
      calendar_.SetDate(calendar_.GetDate() + wxDateSpan::Days(days));
    } else if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
      Take();
    } else if (code == WXK_ESCAPE) {
      CloseUnchanged();
    } else if (code == WXK_TAB) {
      CloseUnchanged();
      picker_.Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                         : wxNavigationKeyEvent::IsForward);
    } else {
      event.Skip();
    }
  }

  // A character typed into the open calendar is typed into the field instead.
  void OnChar(wxKeyEvent& event) {
    const wxChar typed = event.GetUnicodeKey();
    if (typed < WXK_SPACE || typed == WXK_DELETE || event.ControlDown() || event.AltDown()) {
      event.Skip();
      return;
    }
    CloseUnchanged();
    if (wxTextCtrl* text = combo_.GetTextCtrl()) {
      text->SetFocus();
      text->WriteText(wxString(typed));
    }
  }

 private:
  void Take() {
    const wxDateTime day = calendar_.GetDate();
    combo_.HidePopup();
    picker_.SetValue(day);
    if (opened_.IsValid() && opened_.IsSameDate(day)) return;
    wxDateEvent changed(&picker_, day, wxEVT_DATE_CHANGED);
    picker_.GetEventHandler()->ProcessEvent(changed);
  }

  // The calendar goes back to the field's day, so that the field keeps what it had. Closing
  // writes the calendar's day into the field: one that was empty is emptied again, and the
  // window around it never hears of the day that stood there meanwhile.
  void CloseUnchanged() {
    if (opened_.IsValid()) {
      calendar_.SetDate(opened_);
      combo_.HidePopup();
      return;
    }
    wxEventBlocker quiet(picker_.GetParent(), wxEVT_TEXT);
    quiet.Block(wxEVT_DATE_CHANGED);
    combo_.HidePopup();
    picker_.SetValue(wxInvalidDateTime);
  }

  wxDatePickerCtrl& picker_;
  wxComboCtrl& combo_;
  wxCalendarCtrl& calendar_;
  wxDateTime opened_;
};

}  // namespace

void GiveCalendarItsKeys(wxDatePickerCtrl& picker) {
  wxComboCtrl* combo = ComboOf(picker);
  wxComboPopup* popup = combo != nullptr ? combo->GetPopupControl() : nullptr;
  auto* calendar = popup != nullptr ? dynamic_cast<wxCalendarCtrl*>(popup->GetControl()) : nullptr;
  if (calendar == nullptr) return;
  auto keys = std::make_shared<CalendarKeys>(picker, *combo, *calendar);
  combo->Bind(wxEVT_COMBOBOX_DROPDOWN, [keys, &picker](wxCommandEvent& event) {
    keys->Remember(picker.GetValue());
    event.Skip();
  });
  // A day clicked with the mouse is chosen at once.
  picker.Bind(wxEVT_DATE_CHANGED, [keys](wxDateEvent& event) {
    keys->Remember(event.GetDate());
    event.Skip();
  });
  calendar->Bind(wxEVT_KEY_DOWN, [keys](wxKeyEvent& event) { keys->OnKeyDown(event); });
  calendar->Bind(wxEVT_CHAR, [keys](wxKeyEvent& event) { keys->OnChar(event); });
}
