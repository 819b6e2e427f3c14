#include "shell/window/message_selection.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

std::vector<long> CarrySelection(const std::vector<int32_t>& oldRows,
                                 const std::vector<long>& selectedRows,
                                 const std::vector<int32_t>& newRows) {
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
  if (firstSelected == previewed || (previewed && previewedSelected)) return {};
  if (!firstSelected) return {PreviewChange::Kind::kBlank, -1};
  return {PreviewChange::Kind::kShow, *firstSelected};
}

int32_t ListPlace::LastPosition() const {
  int32_t last = -1;
  for (int32_t position : selected) last = std::max(last, position);
  for (int32_t position : leftOut) last = std::max(last, position);
  return std::max({last, focused.value_or(-1), top.value_or(-1)});
}

ListPlace CaptureListPlace(const std::vector<int32_t>& positions, const std::vector<long>& markedRows,
                           bool every, const std::vector<long>& leftOutRows, long focusedRow, long topRow) {
  ListPlace place;
  place.every = every;
  for (long row : every ? leftOutRows : markedRows) {
    if (const auto position = MessageAtRow(positions, row)) {
      (every ? place.leftOut : place.selected).push_back(*position);
    }
  }
  place.focused = MessageAtRow(positions, focusedRow);
  place.top = MessageAtRow(positions, topRow);
  return place;
}

ListPlaceRows FindListPlace(const ListPlace& place, const std::vector<int32_t>& positions) {
  std::unordered_map<int32_t, long> rowOf;
  rowOf.reserve(positions.size());
  for (std::size_t row = 0; row < positions.size(); ++row) rowOf.emplace(positions[row], static_cast<long>(row));
  const auto find = [&rowOf](std::optional<int32_t> position) {
    const auto found = position ? rowOf.find(*position) : rowOf.end();
    return found == rowOf.end() ? -1L : found->second;
  };
  ListPlaceRows rows;
  for (int32_t position : place.selected) {
    if (const long row = find(position); row >= 0) rows.selected.push_back(row);
  }
  std::sort(rows.selected.begin(), rows.selected.end());
  for (int32_t position : place.leftOut) {
    if (const long row = find(position); row >= 0) rows.leftOut.push_back(row);
  }
  rows.focused = find(place.focused);
  rows.top = find(place.top);
  return rows;
}
