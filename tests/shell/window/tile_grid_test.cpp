// The tile views' layout: tiles per line, the rows a scroll position shows, and where the keys
// move the focus in lines and in columns.
#include <gtest/gtest.h>

#include "shell/window/tile_grid.h"

namespace {

using namespace tile_grid;

TEST(TileGrid, TilesPerLineFollowTheRoomAndLinesHoldEveryRow) {
  struct Case {
    long rows;
    int tile, room;
    long perLine, lines;
  };
  const Case cases[] = {
      {10, 100, 450, 4, 3},        // 450 / 100: four whole tiles, the last line holds two
      {12, 100, 400, 4, 3},        // exactly full lines
      {10, 100, 99, 1, 10},        // narrower than a tile: still one per line
      {10, 100, 0, 1, 10},         // no room yet
      {0, 100, 450, 4, 0},         // no rows, no lines
      {100000, 224, 1200, 5, 20000},
      {5, 0, 450, 1, 5},           // a tile without extent does not divide by zero
      {-3, 100, 450, 4, 0},
  };
  for (const Case& c : cases) {
    const Arrangement grid = Arrange(Flow::kLines, c.rows, c.tile, c.room);
    EXPECT_EQ(grid.perLine, c.perLine) << c.rows << " rows in " << c.room;
    EXPECT_EQ(grid.lines, c.lines) << c.rows << " rows in " << c.room;
  }
}

TEST(TileGrid, AScrollPositionShowsTheRowsOfItsLinesOnly) {
  const Arrangement grid = Arrange(Flow::kLines, 100000, 100, 450);  // 4 a line, 25,000 lines
  struct Case {
    long firstLine, lineCount;
    RowRange rows;
  };
  const Case cases[] = {
      {0, 6, {0, 24}},
      {1000, 7, {4000, 4028}},
      {24998, 7, {99992, 100000}},  // the view reaches past the last line
      {30000, 3, {100000, 100000}},
      {-2, 3, {0, 4}},
      {5, 0, {20, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowsInLines(grid, c.firstLine, c.lineCount), c.rows) << c.firstLine;
  }
  // A shorter last line ends at the last row.
  EXPECT_EQ(RowsInLines(Arrange(Flow::kLines, 10, 100, 450), 2, 5), (RowRange{8, 10}));
}

TEST(TileGrid, KeysMoveAlongAndAcrossLinesAndStopAtTheEdges) {
  // Icon views: 10 rows, 4 a line:  0 1 2 3 / 4 5 6 7 / 8 9
  const Arrangement lines = Arrange(Flow::kLines, 10, 100, 450);
  // List view: the same rows in columns of 3, filled top to bottom:
  //   0 3 6 9
  //   1 4 7
  //   2 5 8
  const Arrangement columns = Arrange(Flow::kColumns, 10, 20, 60);
  ASSERT_EQ(columns.perLine, 3);
  struct Case {
    const char* name;
    const Arrangement& grid;
    long current;
    Move move;
    long pageLines, expected;
  };
  const Case cases[] = {
      {"right", lines, 2, Move::kRight, 1, 3},
      {"right at a line's end goes on", lines, 3, Move::kRight, 1, 4},
      {"right at the last row stays", lines, 9, Move::kRight, 1, 9},
      {"left at the first row stays", lines, 0, Move::kLeft, 1, 0},
      {"down a line", lines, 1, Move::kDown, 1, 5},
      {"down into the shorter last line", lines, 6, Move::kDown, 1, 9},
      {"down from the last line stays", lines, 9, Move::kDown, 1, 9},
      {"up from the first line stays", lines, 2, Move::kUp, 1, 2},
      {"up a line", lines, 9, Move::kUp, 1, 5},
      {"page forward keeps the slot", lines, 1, Move::kPageForward, 2, 9},
      {"page forward at the end", lines, 9, Move::kPageForward, 2, 9},
      {"page back to the first line", lines, 7, Move::kPageBack, 5, 3},
      {"home", lines, 7, Move::kHome, 1, 0},
      {"end", lines, 2, Move::kEnd, 1, 9},
      {"no current row", lines, -1, Move::kDown, 1, 0},
      {"current past the rows", lines, 12, Move::kDown, 1, 0},
      {"end without a current row", lines, -1, Move::kEnd, 1, 9},
      {"list: down along a column", columns, 0, Move::kDown, 1, 1},
      {"list: down at a column's foot goes on", columns, 2, Move::kDown, 1, 3},
      {"list: right a column", columns, 4, Move::kRight, 1, 7},
      {"list: right into the shorter last column", columns, 7, Move::kRight, 1, 9},
      {"list: right from the last column stays", columns, 9, Move::kRight, 1, 9},
      {"list: left from the first column stays", columns, 1, Move::kLeft, 1, 1},
      {"list: up at the first row stays", columns, 0, Move::kUp, 1, 0},
      {"list: page forward goes sideways", columns, 1, Move::kPageForward, 2, 7},
      {"list: end", columns, 0, Move::kEnd, 1, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowAfterMove(c.grid, c.current, c.move, c.pageLines), c.expected) << c.name;
  }
  EXPECT_EQ(RowAfterMove(Arrange(Flow::kLines, 0, 100, 450), 0, Move::kEnd, 1), -1);
}

TEST(TileGrid, TheViewScrollsOnlyAsFarAsTheFocusedLineNeeds) {
  const Arrangement grid = Arrange(Flow::kLines, 100, 100, 450);  // 25 lines
  struct Case {
    long row, firstLine, wholeLines, expected;
  };
  const Case cases[] = {
      {9, 0, 5, 0},     // line 2 already in view
      {20, 0, 5, 1},    // line 5 becomes the last whole line
      {99, 0, 5, 20},   // the last line at the bottom
      {3, 10, 5, 0},    // above the view: at the top
      {40, 8, 0, 10},   // no whole line fits: the line itself at the top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstLineShowing(grid, c.row, c.firstLine, c.wholeLines), c.expected) << c.row;
  }
}

}  // namespace
