// The thumbnail strip's arithmetic: columns, cell positions, picture boxes and scroll bars.
#pragma once

#include <cstdint>
#include <vector>

namespace thumbs {

// Cells the strip makes; further paths wait in its pending list.
inline constexpr int kMaxStripCells = 1000;
// Gap between cells, in pixels.
inline constexpr int kCellGap = 4;

struct StripPoint {
  int x = 0, y = 0;
  friend bool operator==(const StripPoint&, const StripPoint&) = default;
};
struct StripBox {
  int width = 0, height = 0;
  friend bool operator==(const StripBox&, const StripBox&) = default;
};
struct StripRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const StripRect&, const StripRect&) = default;
};

// floor(client width / (cell width + 4)), at least 0.
int StripColumnCount(int clientWidth, int cellWidth);

// The picture box of an empty cell: trunc(0.75 x width) by trunc(0.75 x height - 20).
StripBox EmptyCellBox(int cellWidth, int cellHeight);
// The box once the picture's size is known: a picture larger than the box takes its shape
// (by width for a portrait picture, by height otherwise); the height is at most 67.
StripBox FitCellBox(StripBox box, std::uint32_t pictureWidth, std::uint32_t pictureHeight);

struct StripLayout {
  std::vector<StripPoint> cells;  // top-left corner of each cell, in order
  int rows = 0;
};
// Cells left to right from (offset + 4); a row ends when less than 0.8 of a cell's width
// (gap included) is left of the client width.
StripLayout LayoutStrip(int cellCount, int clientWidth, int cellWidth, int cellHeight, StripPoint offset);

struct ScrollBarSetting {
  bool shown = false;
  int range = 0;  // positions 0..range
  int page = 0;
  friend bool operator==(const ScrollBarSetting&, const ScrollBarSetting&) = default;
};
// The horizontal bar when the columns overflow the client by 5 pixels or more and there are
// at least as many cells as columns.
ScrollBarSetting HorizontalScrollBar(int clientWidth, int columns, int cellWidth, int cellCount);
// The vertical bar when the rows overflow the client by more than 4 pixels.
ScrollBarSetting VerticalScrollBar(int clientHeight, int rows, int cellHeight);

enum class ScrollStep { kLineUp, kLineDown, kPageUp, kPageDown, kThumb, kOther };
// The bar's next position for a scroll step, kept within 0..range - page + 1.
int NextScrollPosition(ScrollStep step, int position, int trackPosition, const ScrollBarSetting& bar);
// The vertical position after a wheel turn: 5 per notch (120 units), within the bar's range.
int WheelScrollPosition(int position, int wheelDelta, const ScrollBarSetting& bar);

// The strip inside its parent: (6, 6), 12 narrower and 320 lower, never below 0.
StripRect FitStripToParent(int parentWidth, int parentHeight);

// A cell whose top or bottom lies between 20 and the visible height is in view.
bool CellInView(int top, int bottom, int visibleHeight);

}  // namespace thumbs
