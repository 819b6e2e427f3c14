// Where the tiles of a view that draws its own cells go, without a toolkit: how many share a
// line, which rows a scroll position shows, and where a key moves the focus.
#pragma once

namespace tile_grid {

enum class Flow {
  kLines,    // tiles left to right in lines, the lines top to bottom (icon views)
  kColumns,  // tiles top to bottom in columns, the columns left to right (list view)
};

// The rows laid out: perLine tiles in each line (a column, for kColumns), lines of them.
struct Arrangement {
  Flow flow = Flow::kLines;
  long rowCount = 0;
  long perLine = 1;
  long lines = 0;
};

// tileAcross is a tile's extent along a line and room the view's: a tile's width and the
// view's width for kLines, the heights for kColumns. A line holds at least one tile.
Arrangement Arrange(Flow flow, long rowCount, int tileAcross, int room);

long LineOf(const Arrangement& grid, long row);
long SlotOf(const Arrangement& grid, long row);

// The rows [first, end) that lines firstLine .. firstLine + lineCount - 1 show.
struct RowRange {
  long first = 0;
  long end = 0;
  bool operator==(const RowRange&) const = default;
};
RowRange RowsInLines(const Arrangement& grid, long firstLine, long lineCount);

enum class Move { kLeft, kRight, kUp, kDown, kPageBack, kPageForward, kHome, kEnd };

// The row a key moves the focus to from current; pageLines is the number of lines wholly in
// view, and pages move across lines, the way the view scrolls. -1 when there are no rows;
// without a current row, the first row (End the last). At an edge the focus stays, except that a move into
// the last, shorter line ends on its last row.
long RowAfterMove(const Arrangement& grid, long current, Move move, long pageLines);

// The first line to show so that row's line is wholly in view, where wholeLines lines fit and
// firstLine is shown first now.
long FirstLineShowing(const Arrangement& grid, long row, long firstLine, long wholeLines);

}  // namespace tile_grid
