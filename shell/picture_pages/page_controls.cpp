/*
 * Holds helpers shared by the pages and dialogs. Texts come from LocaleManager by key.
 * AddOkCancelRow builds the OK/Cancel row with ids 1 and 2, registers them as a dialog's
 * affirmative and escape ids, and routes Enter to OK through EnterPresses.
 */
#include "shell/picture_pages/page_controls.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "services/locale_manager.h"

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;

}  // namespace

wxString PageText(const wchar_t* key) { return LocaleManager::Instance().GetText(key); }

void SetControlText(wxWindow& parent, int id, const wchar_t* key) {
  // An id with no matching control is skipped without any message.
  if (wxWindow* control = parent.FindWindow(id)) control->SetLabel(PageText(key));
}

void EnterPresses(wxWindow& dialog, int buttonId) {
  dialog.Bind(wxEVT_CHAR_HOOK, [&dialog, buttonId](wxKeyEvent& event) {
    const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
    wxWindow* button = dialog.FindWindow(buttonId);
    if (!enter || button == nullptr || !button->IsEnabled() ||
        dynamic_cast<wxButton*>(wxWindow::FindFocus()) != nullptr) {
      event.Skip();
      return;
    }
    wxCommandEvent click(wxEVT_BUTTON, buttonId);
    click.SetEventObject(button);
    // The click goes to the button's own handler, so it reaches the same handlers as a mouse
    // click.
    button->GetEventHandler()->ProcessEvent(click);
  });
}

void AddOkCancelRow(wxWindow& dialog, wxSizer& sizer, int border) {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(&dialog, kOkId, L"OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxRIGHT, border / 2);
  buttons->Add(new wxButton(&dialog, kCancelId, PageText(L"IDCANCEL")));
  sizer.Add(buttons, 0, wxALIGN_RIGHT | wxALL, border);
  if (auto* asDialog = dynamic_cast<wxDialog*>(&dialog)) {
    asDialog->SetAffirmativeId(kOkId);
    asDialog->SetEscapeId(kCancelId);
  }
  EnterPresses(dialog, kOkId);
}
