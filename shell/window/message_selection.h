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
