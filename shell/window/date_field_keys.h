// The keyboard of a date field's drop-down calendar. The toolkit's calendar only moves a focus
// mark with the arrows and the field ignores the rest, so the calendar is given the keys a
// drop-down list answers: the arrows move the chosen day, Return takes it, Escape closes the
// calendar without a change (an empty field stays empty), Tab and Shift+Tab close it and move
// on or back, and a typed character goes to the field's text.
#pragma once

class wxDatePickerCtrl;

void GiveCalendarItsKeys(wxDatePickerCtrl& picker);
