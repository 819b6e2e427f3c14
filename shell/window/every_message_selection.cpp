/*
 * Keeps a select-all state as a flag plus a set of message indices taken out of it, so messages
 * not yet on the list count as selected without being marked. Queries answer from that pair:
 * SelectedAmong and CountAmong filter the given rows by the set, LeftOutRows turns the set into
 * row positions, and HoldsAfter ends the state once the list's own mark count disagrees with it.
 */
#include "shell/window/every_message_selection.h"

void EveryMessageSelection::Select() {
  active_ = true;
  leftOut_.clear();
}

void EveryMessageSelection::End() {
  active_ = false;
  leftOut_.clear();
}

// Ignored while inactive, so marks changed after End do not refill the set.
void EveryMessageSelection::OnMarkChanged(int32_t message, bool selected) {
  if (!active_) return;
  if (selected) {
    leftOut_.erase(message);
  } else {
    leftOut_.insert(message);
  }
}

bool EveryMessageSelection::Selects(int32_t message) const {
  return active_ && !leftOut_.contains(message);
}

std::vector<int32_t> EveryMessageSelection::SelectedAmong(const std::vector<int32_t>& rows) const {
  if (!active_) return {};
  if (leftOut_.empty()) return rows;
  std::vector<int32_t> selected;
  selected.reserve(rows.size());
  for (int32_t message : rows) {
    if (!leftOut_.contains(message)) selected.push_back(message);
  }
  return selected;
}

std::size_t EveryMessageSelection::CountAmong(const std::vector<int32_t>& rows) const {
  if (!active_) return 0;
  if (leftOut_.empty()) return rows.size();
  std::size_t count = 0;
  for (int32_t message : rows) count += leftOut_.contains(message) ? 0 : 1;
  return count;
}

std::vector<long> EveryMessageSelection::LeftOutRows(const std::vector<int32_t>& rows) const {
  std::vector<long> leftOutRows;
  if (leftOut_.empty()) return leftOutRows;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (leftOut_.contains(rows[row])) leftOutRows.push_back(static_cast<long>(row));
  }
  return leftOutRows;
}

bool EveryMessageSelection::HoldsAfter(const std::vector<int32_t>& rows, std::size_t markedRows) {
  if (!active_) return false;
  if (markedRows != CountAmong(rows)) End();
  return active_;
}
