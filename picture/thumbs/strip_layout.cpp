/*
 * The strip's geometry: columns, cell corners, picture boxes and scroll bars, all spaced by
 * kCellGap. Both scroll bars derive range and page from a pixel overflow through BarForOverflow.
 * Each position function clamps to the last position LastPosition gives, so a hidden bar always
 * yields 0.
 */
#include "picture/thumbs/strip_layout.h"

#include <algorithm>

namespace thumbs {
namespace {

constexpr int kMaxBoxHeight = 67;
constexpr int kLineStep = 1;
constexpr int kPageStep = 20;
constexpr int kWheelNotch = 120;
constexpr int kWheelLines = 5;

ScrollBarSetting BarForOverflow(int overflow) {
  // Example: an overflow of 26 gives range (40 x 1.25) = 50 and page (40 x 0.25) = 10.
  return {true, static_cast<int>((overflow + 14) * 1.25), static_cast<int>((overflow + 14) * 0.25)};
}

// With range 50 and page 10, the last position is 41.
int LastPosition(const ScrollBarSetting& bar) { return bar.shown ? std::max(0, bar.range - bar.page + 1) : 0; }

}  // namespace

int StripColumnCount(int clientWidth, int cellWidth) {
  // Guards the division against a zero or negative divisor.
  if (clientWidth <= 0 || cellWidth + kCellGap <= 0) return 0;
  return clientWidth / (cellWidth + kCellGap);
}

StripBox EmptyCellBox(int cellWidth, int cellHeight) {
  // Example: a 120 x 95 cell gives 90 by trunc(71.25 - 20) = 51.
  return {static_cast<int>(cellWidth * 0.75), static_cast<int>(cellHeight * 0.75 - 20)};
}

StripBox FitCellBox(StripBox box, std::uint32_t pictureWidth, std::uint32_t pictureHeight) {
  if (pictureWidth == 0 || pictureHeight == 0) return box;
  // A picture within the box leaves the box as it is, apart from the height cap.
  if (pictureHeight > static_cast<std::uint32_t>(std::max(box.height, 0)) ||
      pictureWidth > static_cast<std::uint32_t>(std::max(box.width, 0))) {
    if (pictureWidth < pictureHeight) {
      // Box 90 x 51: a 300 x 600 picture narrows it to 45 x 51; a 600 x 300 one sets the height to
      // 90 x 300 / 600 = 45.
      box.width = static_cast<int>(box.width / (static_cast<double>(pictureHeight) / pictureWidth));
    } else {
      box.height = static_cast<int>(static_cast<double>(box.width) * pictureHeight / pictureWidth);
    }
  }
  // The cap applies even when the box kept its shape.
  box.height = std::min(box.height, kMaxBoxHeight);
  return box;
}

StripLayout LayoutStrip(int cellCount, int clientWidth, int cellWidth, int cellHeight, StripPoint offset) {
  StripLayout layout;
  int x = 0;
  int y = 0;
  for (int i = 0; i < cellCount; ++i) {
    // A row is counted whenever a cell starts at x = 0.
    if (x == 0) ++layout.rows;
    layout.cells.push_back({offset.x + x + kCellGap, offset.y + y + kCellGap});
    x += cellWidth + kCellGap;
    // Client 300, cell 120: after the first cell x = 124 and 99.2 > 176 fails; after the second x
    // = 248 and 99.2 > 52 wraps, so two cells fit in each row.
    if ((cellWidth + kCellGap) * 0.8 > clientWidth - x) {
      x = 0;
      y += cellHeight + kCellGap;
    }
  }
  return layout;
}

ScrollBarSetting HorizontalScrollBar(int clientWidth, int columns, int cellWidth, int cellCount) {
  // The trailing + kCellGap counts the gap after the last column.
  const int overflow = columns * (cellWidth + kCellGap) - clientWidth + kCellGap;
  // No bar when the cells do not fill a row.
  if (overflow >= 5 && cellCount >= columns) return BarForOverflow(overflow);
  return {};
}

ScrollBarSetting VerticalScrollBar(int clientHeight, int rows, int cellHeight) {
  // Eight pixels are added below the last row.
  const int overflow = (cellHeight + kCellGap) * rows - clientHeight + 8;
  if (overflow > 4) return BarForOverflow(overflow);
  return {};
}

int NextScrollPosition(ScrollStep step, int position, int trackPosition, const ScrollBarSetting& bar) {
  int next = position;
  switch (step) {
    case ScrollStep::kLineUp:
      next = position - kLineStep;
      break;
    case ScrollStep::kLineDown:
      next = position + kLineStep;
      break;
    case ScrollStep::kPageUp:
      next = position - kPageStep;
      break;
    case ScrollStep::kPageDown:
      next = position + kPageStep;
      break;
    case ScrollStep::kThumb:
      next = trackPosition;
      break;
    case ScrollStep::kOther:
      break;
  }
  // kOther keeps the position but still clamps it.
  return std::clamp(next, 0, LastPosition(bar));
}

int WheelScrollPosition(int position, int wheelDelta, const ScrollBarSetting& bar) {
  // Integer division: a delta under 120 scrolls nothing; a delta of +240 moves up by 10.
  return std::clamp(position - wheelDelta / kWheelNotch * kWheelLines, 0, LastPosition(bar));
}

StripRect FitStripToParent(int parentWidth, int parentHeight) {
  return {6, 6, std::max(0, parentWidth - 12), std::max(0, parentHeight - 320)};
}

bool CellInView(int top, int bottom, int visibleHeight) {
  const auto inside = [visibleHeight](int y) { return y >= 20 && y <= visibleHeight; };
  // A cell taller than the view with both ends outside it is not in view.
  return inside(top) || inside(bottom);
}

}  // namespace thumbs
