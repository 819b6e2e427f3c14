// The message list's selection of every message (Ctrl+A), held as such rather than as row
// marks: it takes in the rows a folder has not read yet and the rows a filter brings back,
// less the messages taken out of it one at a time since. Any other selection is the list's
// own row marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class EveryMessageSelection {
 public:
  bool active() const { return active_; }
  // Every message becomes selected, none left out.
  void Select();
  // Another selection takes its place.
  void End();
  // The mark of a message's row changed on the list while every message is selected: a
  // deselected message is left out, a selected one taken back.
  void OnMarkChanged(int32_t message, bool selected);
  bool Selects(int32_t message) const;
  // Every message, none left out.
  bool LeavesNoneOut() const { return active_ && leftOut_.empty(); }

  // Rows hold message cache indices, in row order.
  // The selected messages among rows.
  std::vector<int32_t> SelectedAmong(const std::vector<int32_t>& rows) const;
  std::size_t CountAmong(const std::vector<int32_t>& rows) const;
  // The positions in rows of the messages left out: the rows the list leaves unmarked.
  std::vector<long> LeftOutRows(const std::vector<int32_t>& rows) const;
  // After the list changed its marks itself (a click, Shift or Ctrl with a click or a key):
  // every message stays selected while the list marks as many rows as this selection takes
  // among rows; otherwise the list's marks are the selection and this one ends. True while it
  // stays.
  bool HoldsAfter(const std::vector<int32_t>& rows, std::size_t markedRows);

 private:
  bool active_ = false;
  std::unordered_set<int32_t> leftOut_;
};
