// Keeps the message list's selection on messages rather than on row positions: when the
// rows are refilled (search, filters, paging), the same messages stay selected.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The rows, in newRows and in row order, of the messages that stood at selectedRows of
// oldRows; a message no longer listed leaves the selection. Rows hold message cache indices.
std::vector<long> CarrySelection(const std::vector<int32_t>& oldRows,
                                 const std::vector<long>& selectedRows,
                                 const std::vector<int32_t>& newRows);

// The message of a row; nothing for a row outside rows.
std::optional<int32_t> MessageAtRow(const std::vector<int32_t>& rows, long row);

// What the preview does after the selection changed: it keeps the message it shows while
// that stays selected; otherwise it shows the first selected one, or nothing.
struct PreviewChange {
  enum class Kind { kKeep, kShow, kBlank } kind = Kind::kKeep;
  int32_t message = -1;
};
PreviewChange PreviewForSelection(std::optional<int32_t> previewed, bool previewedSelected,
                                  std::optional<int32_t> firstSelected);

// Where the list stood in a folder, by the messages' positions in the folder, so that it is
// found again once the mailbox has been read anew: the selected messages (or every message),
// the focused one and the one at the top of the view.
struct ListPlace {
  std::vector<int32_t> selected;
  bool every = false;
  std::vector<int32_t> leftOut;  // of every message
  std::optional<int32_t> focused;
  std::optional<int32_t> top;
  // The last position the place names; -1 for none.
  int32_t LastPosition() const;
};

// The place of the given rows; positions holds the folder position of every row. With every
// message selected, the marked rows are those not left out of it.
ListPlace CaptureListPlace(const std::vector<int32_t>& positions, const std::vector<long>& markedRows,
                           bool every, const std::vector<long>& leftOutRows, long focusedRow, long topRow);

// The rows of a place among rows whose folder positions are given; a message no longer listed
// is passed over, -1 for a focused or top message not found.
struct ListPlaceRows {
  std::vector<long> selected;
  std::vector<long> leftOut;
  long focused = -1;
  long top = -1;
};
ListPlaceRows FindListPlace(const ListPlace& place, const std::vector<int32_t>& positions);
