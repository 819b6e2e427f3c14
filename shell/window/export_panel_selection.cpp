// The export panel's message selection: the list's row marks, or every message of the
// folder under the filters (Ctrl+A), also the rows not read yet.
#include <algorithm>

#include "shell/window/export_panel.h"
#include "shell/window/list_row_marks.h"
#include "shell/window/message_selection.h"
#include "shell/window/thumbs_list_ctrl.h"

std::vector<long> AttachmentExportPanel::ListSelectedRows() const {
  std::vector<long> rows;
  for (long row = list_.GetFirstSelected(); row != -1; row = list_.GetNextSelected(row)) {
    rows.push_back(row);
  }
  return rows;
}

void AttachmentExportPanel::SetSelectedRows(const std::vector<long>& rows) {
  settingSelection_ = true;
  UnmarkAllRows(list_);
  for (long row : rows) list_.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  settingSelection_ = false;
}

void AttachmentExportPanel::SelectEveryMessage() {
  if (currentFolder_ < 0) return;
  every_.Select();
  MarkEveryRow();
  UpdateExportCount();
  PreviewSelection();
  // The count takes in the rows not read yet as they arrive.
  LoadRestOfFolder({});
}

void AttachmentExportPanel::MarkEveryRow() {
  settingSelection_ = true;
  MarkAllRows(list_);
  for (long row : every_.LeftOutRows(shownRows_)) list_.SetItemState(row, 0, wxLIST_STATE_SELECTED);
  settingSelection_ = false;
}

void AttachmentExportPanel::MarkAddedRows(long oldCount, long markedBefore) {
  const auto marked = static_cast<std::size_t>(list_.GetSelectedItemCount());
  if (every_.active()) {
    if (marked != every_.CountAmong(shownRows_)) MarkEveryRow();
    return;
  }
  if (marked == static_cast<std::size_t>(markedBefore)) return;
  // A list with most of its rows marked marks the rows it gains too: they were not chosen.
  std::vector<long> rows = ListSelectedRows();
  std::erase_if(rows, [oldCount](long row) { return row >= oldCount; });
  SetSelectedRows(rows);
}

void AttachmentExportPanel::OnListMarkChanged(long row, bool selected) {
  if (settingSelection_ || !every_.active()) return;
  if (row < 0) {
    if (!selected) every_.End();
  } else if (const std::optional<int32_t> message = MessageAtRow(shownRows_, row)) {
    every_.OnMarkChanged(*message, selected);
  }
  CheckEveryMessage();
  OnListFocusChanged();
}

void AttachmentExportPanel::OnListFocusChanged() {
  // The list tells of its focus before it changes its marks, and of a Shift range by its
  // focus alone: the count and the preview follow once the change is done.
  if (listCheckQueued_) return;
  listCheckQueued_ = true;
  host_.CallAfter([this] {
    listCheckQueued_ = false;
    CheckEveryMessage();
    UpdateExportCount();
    PreviewSelection();
  });
}

void AttachmentExportPanel::CheckEveryMessage() {
  if (!every_.active() || settingSelection_) return;
  if (every_.HoldsAfter(shownRows_, static_cast<std::size_t>(list_.GetSelectedItemCount()))) return;
  UpdateExportCount();
  PreviewSelection();
}

void AttachmentExportPanel::ReadFolderToEnd() {
  if (IsFolderReadWhole()) return;
  StopMessageLoading();
  ShowBusy(true);
  std::string errorText;
  archive_->LoadAllFolderMessages(currentFolder_, errorText);
  RefillList();
  ShowBusy(false);
}

std::vector<int32_t> AttachmentExportPanel::GetSelectedRowIndices() const {
  if (every_.active()) return every_.SelectedAmong(shownRows_);
  std::vector<int32_t> indices;
  // Only what is selected: the focused row alone is not a choice.
  for (long row = list_.GetFirstSelected(); row != -1; row = list_.GetNextSelected(row)) {
    if (const std::optional<int32_t> message = MessageAtRow(shownRows_, row)) indices.push_back(*message);
  }
  return indices;
}

std::vector<int32_t> AttachmentExportPanel::GetSelectedMessageIndices() const {
  return currentFolder_ >= 0 ? GetSelectedRowIndices() : std::vector<int32_t>();
}

