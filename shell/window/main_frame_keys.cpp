// The main window's keyboard and wheel: the keys the window answers itself, the Tab order,
// and the wheel over a drop-down list.
#include <string>
#include <utility>
#include <vector>

#include <wx/calctrl.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/scrolwin.h>
#include <wx/menu.h>
#include <wx/textentry.h>
#include <wx/treectrl.h>

#include "shell/window/export_panel.h"
#include "shell/window/list_row_marks.h"
#include "shell/window/main_frame.h"
#include "shell/window/thumbs_list_ctrl.h"
#include "shell/window/toolkit_menu_bar.h"
#include "shell/window/window_ids.h"
#include "shell/window/window_keys.h"
#include "shell/window/window_tab_order.h"

namespace ids = window_ids;

namespace {

FocusedControl FocusedControlKind(const wxWindow* focus, const wxWindow& list, const wxWindow& tree) {
  // A date field's calendar lies in a window of its own; its text inside the field.
  if (dynamic_cast<const wxCalendarCtrl*>(focus) != nullptr) return FocusedControl::kOpenCalendar;
  for (const wxWindow* window = focus; window != nullptr && !window->IsTopLevel();
       window = window->GetParent()) {
    if (dynamic_cast<const wxDatePickerCtrl*>(window) != nullptr) return FocusedControl::kDateField;
  }
  // The toolkit's list and tree may give the focus to an inner window of their own.
  for (const wxWindow* window = focus; window != nullptr; window = window->GetParent()) {
    if (window == &list) return FocusedControl::kMessageList;
    if (window == &tree) return FocusedControl::kFolderTree;
    if (window->GetId() == ids::kSearchEdit) return FocusedControl::kSearchField;
    if (window->GetId() == ids::kDestination) return FocusedControl::kPathList;
    if (dynamic_cast<const wxTextEntry*>(window) != nullptr) return FocusedControl::kTextField;
    if (window->IsTopLevel()) break;
  }
  return FocusedControl::kOther;
}

}  // namespace

void CQuorvaleDlg::OnCharHook(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  WindowKey key = WindowKey::kOther;
  if (code == WXK_ESCAPE) key = WindowKey::kEscape;
  if (code == WXK_SPACE && !event.HasAnyModifiers()) key = WindowKey::kSpace;
  if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
    key = WindowKey::kEnter;
  }
  if (event.GetModifiers() == wxMOD_CONTROL && (code == 'A' || code == 'a')) key = WindowKey::kCtrlA;
  if (code == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
    key = event.ShiftDown() ? WindowKey::kShiftTab : WindowKey::kTab;
  }
  if (!event.HasAnyModifiers()) {
    static constexpr std::pair<int, WindowKey> kMoves[] = {
        {WXK_UP, WindowKey::kUp},          {WXK_DOWN, WindowKey::kDown},
        {WXK_PAGEUP, WindowKey::kPageUp},  {WXK_PAGEDOWN, WindowKey::kPageDown},
        {WXK_HOME, WindowKey::kHome},      {WXK_END, WindowKey::kEnd}};
    for (const auto& [moveCode, moveKey] : kMoves) {
      if (code == moveCode) key = moveKey;
    }
  }
  if (event.GetModifiers() == wxMOD_CONTROL && (code == WXK_HOME || code == WXK_END)) {
    key = code == WXK_HOME ? WindowKey::kHome : WindowKey::kEnd;
  }
  // F1 opens the help from every control, also from those that keep function keys to
  // themselves.
  if (code == WXK_F1 && !event.HasAnyModifiers()) {
    wxCommandEvent contents(wxEVT_MENU, ids::MenuItemId(ids::kHelpContents));
    contents.SetEventObject(this);
    ProcessWindowEvent(contents);
    return;
  }
  // F10 opens the first menu from every control, also from those that keep it to themselves.
  if (code == WXK_F10 && !event.HasAnyModifiers() && GetMenuBar() != nullptr &&
      OpenFirstMenuByKeyboard(*GetMenuBar())) {
    return;
  }
  const FocusedControl focus = FocusedControlKind(FindFocus(), *list_, *panel_->tree());
  // A date field keeps Alt with a letter to itself: its menu opens from here.
  if (focus == FocusedControl::kDateField && event.GetModifiers() == wxMOD_ALT &&
      OpenMenuWithMnemonic(static_cast<wchar_t>(event.GetUnicodeKey()))) {
    return;
  }
  switch (DecideWindowKey(key, focus)) {
    case WindowKeyAction::kPassOn:
      event.Skip();
      return;
    case WindowKeyAction::kSwallow:
      return;
    case WindowKeyAction::kSelectAllRows:
      SelectAllRows();
      return;
    case WindowKeyAction::kToggleFolderCheck:
      panel_->ToggleFolderCheck(panel_->tree()->GetSelection());
      return;
    case WindowKeyAction::kApplySearch:
      panel_->ApplyFilters();
      return;
    case WindowKeyAction::kMoveInList:
      MoveInList(key);
      return;
    case WindowKeyAction::kLeaveList:
      list_->Navigate(key == WindowKey::kShiftTab ? wxNavigationKeyEvent::IsBackward
                                                  : wxNavigationKeyEvent::IsForward);
      return;
  }
}

bool CQuorvaleDlg::OpenMenuWithMnemonic(wchar_t letter) {
  wxMenuBar* bar = GetMenuBar();
  if (bar == nullptr || letter == 0) return false;
  std::vector<std::wstring> titles;
  for (size_t menu = 0; menu < bar->GetMenuCount(); ++menu) {
    titles.push_back(bar->GetMenuLabel(menu).ToStdWstring());
  }
  return OpenMenuByKeyboard(*bar, MenuWithMnemonic(titles, letter));
}

void CQuorvaleDlg::MoveInList(WindowKey key) {
  const long row = RowAfterKey(key, list_->GetFocusedItem(), list_->GetItemCount(),
                               list_->GetCountPerPage(), list_->GetSelectedItemCount() > 0);
  if (row < 0) return;
  UnmarkAllRows(*list_);
  list_->Select(row);
  list_->Focus(row);
  list_->EnsureVisible(row);
  // Rows not read yet: the folder is read on to its end, where End then leads.
  if (key == WindowKey::kEnd) {
    panel_->LoadRestOfFolder([this] { MoveInList(WindowKey::kEnd); });
  } else if (key == WindowKey::kPageDown &&
             MessagePaging::NearEnd(row, list_->GetCountPerPage(), list_->GetItemCount())) {
    panel_->LoadRestOfFolder({});
  }
}

void CQuorvaleDlg::SelectAllRows() {
  if (panel_ && panel_->currentFolder() >= 0) {
    panel_->SelectEveryMessage();
    return;
  }
  MarkAllRows(*list_);
  if (panel_) {
    panel_->UpdateExportCount();
    panel_->PreviewSelection();
  }
}

void CQuorvaleDlg::ApplyTabOrder() {
  wxWindow* previous = nullptr;
  for (int id : MainWindowTabOrder()) {
    wxWindow* control = content_->FindWindow(id);
    if (control == nullptr || control->GetParent() != content_) continue;
    if (previous != nullptr) {
      control->MoveAfterInTabOrder(previous);
    } else if (wxWindow* first = content_->GetChildren().GetFirst()->GetData(); first != control) {
      control->MoveBeforeInTabOrder(first);
    }
    previous = control;
  }
  // Lines and labels that only look like controls are never reached by Tab.
  if (wxWindow* splitter = content_->FindWindow(ids::kSplitter)) splitter->DisableFocusFromKeyboard();
}

void CQuorvaleDlg::ScrollPageByWheel(const wxMouseEvent& event) {
  if (event.GetWheelRotation() == 0 || event.GetWheelDelta() <= 0) return;
  const int lines = -event.GetWheelRotation() / event.GetWheelDelta() * event.GetLinesPerAction();
  const wxPoint start = scroller_->GetViewStart();
  if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
    scroller_->Scroll(std::max(0, start.x + lines), start.y);
  } else {
    scroller_->Scroll(start.x, std::max(0, start.y + lines));
  }
}
