/*
 * Maps the selected row positions to message cache indices through the old rows, then finds those
 * same messages in the new rows. Separately, it decides whether the preview keeps, replaces or
 * blanks its message after a selection change.
 */
#include "shell/window/message_selection.h"

#include <unordered_set>

std::vector<long> CarrySelection(const std::vector<int32_t>& oldRows,
                                 const std::vector<long>& selectedRows,
                                 const std::vector<int32_t>& newRows) {
  // Example: oldRows {7,3,9} with rows 0 and 2 selected gives the messages {7,9}; with newRows
  // {9,5,7} the result is rows {0,2}. Selected rows outside oldRows are skipped.
  std::unordered_set<int32_t> selected;
  for (long row : selectedRows) {
    if (const auto message = MessageAtRow(oldRows, row)) selected.insert(*message);
  }
  std::vector<long> carried;
  if (selected.empty()) return carried;
  for (std::size_t row = 0; row < newRows.size(); ++row) {
    if (selected.contains(newRows[row])) carried.push_back(static_cast<long>(row));
  }
  return carried;
}

std::optional<int32_t> MessageAtRow(const std::vector<int32_t>& rows, long row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
  return rows[static_cast<std::size_t>(row)];
}

PreviewChange PreviewForSelection(std::optional<int32_t> previewed, bool previewedSelected,
                                  std::optional<int32_t> firstSelected) {
  // The preview is kept when the previewed message is still selected, or when the first selected
  // one equals it, which also covers neither existing.
  if (firstSelected == previewed || (previewed && previewedSelected)) return {};
  if (!firstSelected) return {PreviewChange::Kind::kBlank, -1};
  return {PreviewChange::Kind::kShow, *firstSelected};
}
