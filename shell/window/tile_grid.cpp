/*
 * Works out tile positions using only row-index arithmetic. Arrange fixes how many rows share a
 * line. The other functions map a row to its line and slot, map lines back to rows, map a key to
 * the next focused row, and map a focused row to the first line to scroll to. Row r sits in line r
 * / perLine at slot r % perLine. Flow only decides which keys move along a line and which move
 * across lines.
 */
#include "shell/window/tile_grid.h"

#include <algorithm>

namespace tile_grid {

Arrangement Arrange(Flow flow, long rowCount, int tileAcross, int room) {
  Arrangement grid;
  grid.flow = flow;
  grid.rowCount = std::max(0L, rowCount);
  // Room 250 with tiles 100 wide gives 2 per line; a tile wider than the room, or an extent of 0
  // or less, gives 1.
  grid.perLine = tileAcross > 0 ? std::max(1L, static_cast<long>(room / tileAcross)) : 1;
  // Rounds up: 5 rows at 2 per line make 3 lines.
  grid.lines = (grid.rowCount + grid.perLine - 1) / grid.perLine;
  return grid;
}

long LineOf(const Arrangement& grid, long row) { return row / grid.perLine; }

long SlotOf(const Arrangement& grid, long row) { return row % grid.perLine; }

RowRange RowsInLines(const Arrangement& grid, long firstLine, long lineCount) {
  const long first = std::clamp(firstLine, 0L, grid.lines) * grid.perLine;
  const long end = std::clamp(firstLine + std::max(0L, lineCount), 0L, grid.lines) * grid.perLine;
  return {std::min(first, grid.rowCount), std::min(end, grid.rowCount)};
}

namespace {

// The row lineSteps lines away in the same slot; past the last line the last row, when the
// move leaves a line at all.
long AcrossLines(const Arrangement& grid, long current, long lineSteps) {
  const long line = LineOf(grid, current);
  const long target = std::clamp(line + lineSteps, 0L, grid.lines - 1);
  if (target == line) return current;
  // With 5 rows at 2 per line, row 1 moved two lines down gives 2 * 2 + 1 = 5, capped to row 4.
  return std::min(target * grid.perLine + SlotOf(grid, current), grid.rowCount - 1);
}

}  // namespace

long RowAfterMove(const Arrangement& grid, long current, Move move, long pageLines) {
  if (grid.rowCount <= 0) return -1;
  if (move == Move::kHome) return 0;
  if (move == Move::kEnd) return grid.rowCount - 1;
  // Any move from a current row outside the rows gives row 0.
  if (current < 0 || current >= grid.rowCount) return 0;
  const bool lines = grid.flow == Flow::kLines;
  const long page = std::max(1L, pageLines);
  long along = 0;
  long across = 0;
  switch (move) {
    case Move::kLeft:
      (lines ? along : across) = -1;
      break;
    case Move::kRight:
      (lines ? along : across) = 1;
      break;
    case Move::kUp:
      (lines ? across : along) = -1;
      break;
    case Move::kDown:
      (lines ? across : along) = 1;
      break;
    // Pages always cross lines, whatever the flow.
    case Move::kPageBack:
      across = -page;
      break;
    case Move::kPageForward:
      across = page;
      break;
    case Move::kHome:
    case Move::kEnd:
      break;
  }
  if (across != 0) return AcrossLines(grid, current, across);
  // Steps along a line move one index, so they continue into the next line at a line's end: with 3
  // per line, row 2 moved right gives 3.
  return std::clamp(current + along, 0L, grid.rowCount - 1);
}

long FirstLineShowing(const Arrangement& grid, long row, long firstLine, long wholeLines) {
  const long line = LineOf(grid, std::clamp(row, 0L, std::max(0L, grid.rowCount - 1)));
  const long whole = std::max(1L, wholeLines);
  if (line < firstLine) return line;
  if (line >= firstLine + whole) return line - whole + 1;
  return firstLine;
}

}  // namespace tile_grid
