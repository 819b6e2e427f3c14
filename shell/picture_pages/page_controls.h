// What the picture pages and dialogs share about their controls: texts from the current
// language, finding a control by id, and the OK and Cancel row.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

class wxSizer;

// The space between the controls of a dialog, in pixels.
inline constexpr int kDialogGap = 6;

// The language text of key (LocaleManager::Instance, window thread only).
wxString PageText(const wchar_t* key);

// Sets the label of parent's control id to the text of key; a missing control is passed over.
void SetControlText(wxWindow& parent, int id, const wchar_t* key);

// The control of that id and kind below parent; it must exist.
template <typename Control>
Control& FindControl(wxWindow& parent, int id) {
  return *dynamic_cast<Control*>(parent.FindWindow(id));
}

// Enter anywhere but on a button presses the button of that id, as on a dialog of the
// system; on a button Enter presses that one.
void EnterPresses(wxWindow& dialog, int buttonId);

// OK (id 1, the default button, taking Enter) and Cancel (id 2, taking Escape and the close
// box) at the right, as the dialog's last row.
void AddOkCancelRow(wxWindow& dialog, wxSizer& sizer, int border);
