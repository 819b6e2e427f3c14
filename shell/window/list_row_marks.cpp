/*
 * Selects or clears every row with one SetItemState call on row -1. The call is skipped when the
 * selection already matches, and a virtual list then gets a single row -1 event.
 */
#include "shell/window/list_row_marks.h"

namespace {

void NotifyAllRows(wxListView& list, wxEventType type) {
  // A list of its own rows has told about each one.
  if (!list.HasFlag(wxLC_VIRTUAL)) return;
  // The event goes through the list's own handler chain, so handlers bound on the list see it.
  wxListEvent event(type, list.GetId());
  event.SetEventObject(&list);
  event.m_itemIndex = -1;
  list.GetEventHandler()->ProcessEvent(event);
}

}  // namespace

void MarkAllRows(wxListView& list) {
  if (list.GetSelectedItemCount() == list.GetItemCount()) return;
  list.SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  NotifyAllRows(list, wxEVT_LIST_ITEM_SELECTED);
}

void UnmarkAllRows(wxListView& list) {
  if (list.GetSelectedItemCount() == 0) return;
  list.SetItemState(-1, 0, wxLIST_STATE_SELECTED);
  NotifyAllRows(list, wxEVT_LIST_ITEM_DESELECTED);
}
